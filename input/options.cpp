#include "input/options.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <getopt.h>

#include "driver/lptpad.h"
#include "formatting/quote.h"
#include "input/debounce.h"
#include "input/device.h"
#include "input/sampler.h"
#include "portio/lpt_registers.h"
#include "runtime/command_line.h"
#include "texts/version.h"

namespace {

// The two counts --buttons names besides auto: what each verdict of
// detection reads.
constexpr int kOneButton = LptPadButtons(kLptPadOneButton);
constexpr int kFourButtons = LptPadButtons(kLptPadFourButtons);

} // namespace

std::string HelpText()
{
    // Every limit the parser below checks is printed from its constant.
    static constexpr char kFormat[] =
        "Usage: lptpad-input [OPTION]... PORT\n"
        "  or:  lptpad-input --sdl-mapping [--buttons %d|%d]\n"
        "Present the digital joystick interface on printer port PORT (1-%d) as a\n"
        "joystick of the kernel's input layer, through /dev/uinput, until SIGINT,\n"
        "SIGTERM, SIGHUP or another signal that would end it.\n"
        "\n"
        "  --rate HZ           samples per second, %d to %d (default %d)\n"
        "  " LPTPAD_DEBOUNCE_OPTION
        " MS       bounce filter: a line's first change passes at once and\n"
        "                      its changes in the next MS ms are ignored; %d to %d\n"
        "                      (default %d), 0 turns it off\n"
        "  " LPTPAD_RELEASE_DELAY_OPTION " MS  drop-out filter: a line that goes back to rest is\n"
        "                      reported once it has stayed at rest MS ms, so a shorter\n"
        "                      opening of a held switch is no release, and a press\n"
        "                      passes at once; %d to %d (default %d), 0 turns it off\n"
        "  --buttons auto|%d|%d  fire buttons to report: what detection found (auto,\n"
        "                      the default), only the first, or all four; %d needs a\n"
        "                      port detected as four-button\n"
        "  --name TEXT         the input device's name (default \"Digital joystick on\n"
        "                      parallel port PORT\"), at most %zu bytes\n"
        "  --sdl-mapping       print SDL's game controller mapping for the device that\n"
        "                      --buttons makes, or for both, and exit; it serves every\n"
        "                      port and name\n"
        "  --help              show this help and exit\n"
        "  --version           show the version and exit\n"
        "\n"
        "LPTPAD_SIM=demo or LPTPAD_SIM=FILE runs on the simulated PC, as lptpad does.\n";
    const auto format = [](char* text, std::size_t size) {
        return std::snprintf(text, size, kFormat, kOneButton, kFourButtons, kLptSlots, kMinRate,
                             kMaxRate, kDefaultRate, kMinDebounceMs, kMaxDebounceMs,
                             kDefaultDebounceMs, kMinReleaseDelayMs, kMaxReleaseDelayMs,
                             kDefaultReleaseDelayMs, kOneButton, kFourButtons, kFourButtons,
                             kMaxDeviceName - 1);
    };
    const int n = format(nullptr, 0);
    if (n <= 0)
        return std::string();
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    format(&text[0], text.size());
    text.pop_back();
    return text;
}

const char kVersionText[] = "lptpad-input " LPTPAD_VERSION "\n";

namespace {

enum : int {
    kOptRate = 1,
    kOptDebounce,
    kOptReleaseDelay,
    kOptButtons,
    kOptName,
    kOptSdlMapping,
    kOptHelp,
    kOptVersion
};

const option kLongOptions[] = {
    {"rate", required_argument, nullptr, kOptRate},
    {LPTPAD_DEBOUNCE_NAME, required_argument, nullptr, kOptDebounce},
    {LPTPAD_RELEASE_DELAY_NAME, required_argument, nullptr, kOptReleaseDelay},
    {"buttons", required_argument, nullptr, kOptButtons},
    {"name", required_argument, nullptr, kOptName},
    {"sdl-mapping", no_argument, nullptr, kOptSdlMapping},
    {"help", no_argument, nullptr, kOptHelp},
    {"version", no_argument, nullptr, kOptVersion},
    {nullptr, 0, nullptr, 0},
};

// Decimal digits only, so that "1e3", "+5" and " 7" are refused rather
// than read as something the user did not write.  Values too long to be in
// any range here read as out of range.
bool ParseNumber(const char* text, long* value)
{
    if (*text == '\0')
        return false;
    long v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        if (v < 1000000)
            v = v * 10 + (*p - '0');
    }
    *value = v;
    return true;
}

// An option's whole number from min to max, and the words of its errors:
// "WHAT 'x' is not a whole number of WHOLE" and "WHAT 99 is out of range
// (MIN-MAX UNIT)".
struct Range {
    const char* what;
    const char* whole;
    const char* unit;
    int min, max;
};

constexpr Range kRateRange{"the rate", "samples per second", "samples per second", kMinRate,
                           kMaxRate};
constexpr Range kDebounceRange{"the bounce window", "milliseconds", "ms", kMinDebounceMs,
                               kMaxDebounceMs};
constexpr Range kReleaseDelayRange{"the release delay", "milliseconds", "ms", kMinReleaseDelayMs,
                                   kMaxReleaseDelayMs};

bool ParseInRange(const char* text, const Range& range, int* value, std::string* error)
{
    long v = 0;
    if (!ParseNumber(text, &v)) {
        *error = std::string(range.what) + " " + Quote(text) + " is not a whole number of " +
                 range.whole;
        return false;
    }
    if (v < range.min || v > range.max) {
        *error = std::string(range.what) + " " + Shown(text, kShownWordMax) + " is out of range (" +
                 std::to_string(range.min) + "-" + std::to_string(range.max) + " " + range.unit +
                 ")";
        return false;
    }
    *value = static_cast<int>(v);
    return true;
}

bool ParseButtons(const char* text, Buttons* buttons, std::string* error)
{
    if (std::strcmp(text, "auto") == 0)
        *buttons = Buttons::kAuto;
    else if (text == std::to_string(kOneButton))
        *buttons = Buttons::kOne;
    else if (text == std::to_string(kFourButtons))
        *buttons = Buttons::kFour;
    else {
        *error = "the button count " + Quote(text) + " is not auto, " + std::to_string(kOneButton) +
                 " or " + std::to_string(kFourButtons);
        return false;
    }
    return true;
}

// The length of the UTF-8 sequence that starts at p (at most n bytes), or
// 0 when it is not a valid one or encodes a control character (C1,
// U+0080 to U+009F): the name reaches every tool that lists input devices.
std::size_t PrintableUtf8(const unsigned char* p, std::size_t n)
{
    if (p[0] >= 0x20 && p[0] <= 0x7e)
        return 1;
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (p[0] >= 0xc2 && p[0] <= 0xdf) {
        len = 2;
        cp = p[0] & 0x1fu;
    } else if (p[0] >= 0xe0 && p[0] <= 0xef) {
        len = 3;
        cp = p[0] & 0x0fu;
    } else if (p[0] >= 0xf0 && p[0] <= 0xf4) {
        len = 4;
        cp = p[0] & 0x07u;
    } else {
        return 0;
    }
    if (len > n)
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xc0) != 0x80)
            return 0;
        cp = cp << 6 | (p[i] & 0x3fu);
    }
    // Overlong forms, surrogates and what lies past U+10FFFF are not UTF-8.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff || cp <= 0x9f)
        return 0;
    return len;
}

bool ParseName(const char* text, std::string* name, std::string* error)
{
    const std::size_t n = std::strlen(text);
    if (n == 0 || n >= kMaxDeviceName) {
        *error = "the option '--name' takes 1 to " + std::to_string(kMaxDeviceName - 1) +
                 " bytes, not " + std::to_string(n);
        return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < n;) {
        const std::size_t len = PrintableUtf8(p + i, n - i);
        if (len == 0) {
            *error = "the option '--name' takes printable text (ASCII, or UTF-8 without control "
                     "characters), not " +
                     Quote(text);
            return false;
        }
        i += len;
    }
    *name = text;
    return true;
}

bool ParsePort(const char* text, int* port, std::string* error)
{
    *port = PortNumberWord(text);
    if (*port == 0) {
        *error = "the port " + Quote(text) + " is not 1, 2, 3 or 4";
        return false;
    }
    return true;
}

// getopt's own messages name argv[0], which may be any path; these name
// the program the way every other message does.  c is what getopt_long
// returned: ':' for a missing value, '?' for anything else it refused.
std::string OptionError(int c, int argc, char** argv)
{
    const char* arg = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    for (const option* o = kLongOptions; optopt != 0 && o->name; ++o) {
        if (o->val == optopt)
            return std::string("the option '--") + o->name +
                   (c == ':' ? "' needs a value" : "' takes no value");
    }
    if (optopt != 0)
        return "unknown option " + Quote(std::string("-") + static_cast<char>(optopt));
    return "unknown option " + Quote(arg);
}

} // namespace

Parsed ParseOptions(int argc, char** argv, Options* options, std::string* error)
{
    *options = Options{};
    options->rate = kDefaultRate;
    options->debounce_ms = kDefaultDebounceMs;
    options->release_delay_ms = kDefaultReleaseDelayMs;
    opterr = 0;
    optind = 0; // 0 also resets getopt's internal state, for repeated calls
    bool sdl_mapping = false;
    int c;
    while ((c = getopt_long(argc, argv, ":", kLongOptions, nullptr)) != -1) {
        bool ok = true;
        switch (c) {
        case kOptRate:
            ok = ParseInRange(optarg, kRateRange, &options->rate, error);
            break;
        case kOptDebounce:
            ok = ParseInRange(optarg, kDebounceRange, &options->debounce_ms, error);
            break;
        case kOptReleaseDelay:
            ok = ParseInRange(optarg, kReleaseDelayRange, &options->release_delay_ms, error);
            break;
        case kOptButtons:
            ok = ParseButtons(optarg, &options->buttons, error);
            break;
        case kOptName:
            ok = ParseName(optarg, &options->name, error);
            break;
        case kOptSdlMapping:
            sdl_mapping = true;
            break;
        case kOptHelp:
            return Parsed::kHelp;
        case kOptVersion:
            return Parsed::kVersion;
        default:
            *error = OptionError(c, argc, argv);
            ok = false;
            break;
        }
        if (!ok)
            return Parsed::kUsageError;
    }
    if (sdl_mapping) {
        if (optind < argc) {
            *error = "--sdl-mapping takes no port, since its lines serve every port, not " +
                     Quote(argv[optind]);
            return Parsed::kUsageError;
        }
        return Parsed::kSdlMapping;
    }
    if (optind >= argc) {
        *error = "missing port number 1-4";
        return Parsed::kUsageError;
    }
    if (optind + 1 < argc) {
        *error = "unexpected argument " + Quote(argv[optind + 1]);
        return Parsed::kUsageError;
    }
    return ParsePort(argv[optind], &options->port, error) ? Parsed::kRun : Parsed::kUsageError;
}
