#include "sim/scenario.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <iterator>
#include <set>
#include <utility>

#include "formatting/hex.h"
#include "formatting/quote.h"
#include "portio/bios_table.h"

namespace {

// The blank-separated words of one statement.
using Words = std::vector<std::string_view>;

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

Words Split(std::string_view line)
{
    Words words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Decimal or 0x-hex, no sign, at most max.
bool ParseNumber(std::string_view s, std::uint64_t max, std::uint64_t* out)
{
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    std::uint64_t v = 0;
    const char* end = s.data() + s.size();
    const auto parsed = std::from_chars(s.data(), end, v, base);
    if (s.empty() || parsed.ec != std::errc() || parsed.ptr != end || v > max)
        return false;
    *out = v;
    return true;
}

// A time's figure in a unit of `scale` microseconds: decimal or 0x-hex
// whole units, or decimal with as many digits after the point as keep it a
// whole number of microseconds (500.25ms, 1.5s).  Zeros past the
// microsecond change nothing, so 1.0000ms, as a table of figures to four
// places writes it, is 1000us and not a fault.
bool ParseTime(std::string_view s, std::uint64_t scale, std::uint64_t* us)
{
    constexpr std::uint64_t kMaxUs = 1000000ull * 60 * 60 * 24 * 365;
    const std::size_t point = s.find('.');
    std::uint64_t whole = 0;
    if (point == std::string_view::npos) {
        if (!ParseNumber(s, kMaxUs / scale, &whole))
            return false;
        *us = whole * scale;
        return true;
    }
    const std::string_view fraction = s.substr(point + 1);
    std::uint64_t digit_us = scale;
    std::uint64_t part = 0;
    for (const char c : fraction) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        if (digit_us % 10 == 0) {
            digit_us /= 10;
            part += static_cast<std::uint64_t>(c - '0') * digit_us;
        } else if (c != '0') {
            return false;
        }
    }
    const std::string_view integer = s.substr(0, point);
    if (integer.empty() || fraction.empty() ||
        !std::all_of(integer.begin(), integer.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
        !ParseNumber(integer, kMaxUs / scale, &whole))
        return false;
    *us = whole * scale + part;
    return *us <= kMaxUs;
}

// A key-test count, or a time with "us", "ms" or "s".
bool ParseWhen(std::string_view s, SimWhen* out)
{
    const std::string w = Lower(s);
    struct Unit {
        std::string_view suffix;
        std::uint64_t us;
    };
    // "ms" and "us" before "s", which ends them too.
    static constexpr Unit kUnits[] = {{"us", 1}, {"ms", 1000}, {"s", 1000000}};
    for (const Unit& unit : kUnits) {
        const std::string_view word(w);
        if (word.size() <= unit.suffix.size() ||
            word.substr(word.size() - unit.suffix.size()) != unit.suffix)
            continue;
        std::uint64_t us = 0;
        if (!ParseTime(word.substr(0, word.size() - unit.suffix.size()), unit.us, &us))
            return false;
        *out = SimWhen{true, us};
        return true;
    }
    std::uint64_t v = 0;
    if (!ParseNumber(w, UINT32_MAX, &v))
        return false;
    *out = SimWhen{false, v};
    return true;
}

bool ParseLine(std::string_view name, SimLines* bit)
{
    const std::string w = Lower(name);
    for (int i = 0; i < kLptPadLineCount; ++i) {
        if (w == Lower(kLptPadLines[i].name)) {
            *bit = SimLine(i);
            return true;
        }
    }
    return false;
}

// A device statement waits for the end of the file, since its port may be
// declared further down.
struct PendingDevice {
    int line;
    std::uint16_t addr;
    DeviceKind kind;
    int buttons;
};

class Parser {
public:
    // One statement of the language: the word it starts with, what reads
    // the rest, and the form shown after "expected " when that fails.
    struct StatementKind {
        std::string_view verb;
        bool (Parser::*handler)(const Words&);
        std::string_view usage;
    };
    static const StatementKind kStatements[];

    Parser(std::string_view name, Scenario* out, std::string* error)
        : name_(name), out_(out), error_(error)
    {
    }

    bool Run(std::string_view text)
    {
        *out_ = Scenario{};
        // Editors that save UTF-8 with a byte-order mark put it before the
        // first statement; it is no part of the text.
        constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
        if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
            text.remove_prefix(kByteOrderMark.size());
        std::size_t pos = 0;
        while (pos <= text.size()) {
            ++line_;
            std::size_t end = text.find('\n', pos);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view line = text.substr(pos, end - pos);
            if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
                line = line.substr(0, hash);
            const Words words = Split(line);
            if (!words.empty() && !Statement(words))
                return false;
            pos = end + 1;
        }
        return Devices() && Period();
    }

private:
    bool Fail(const std::string& what)
    {
        return FailAt(line_, what);
    }

    bool FailAt(int line, const std::string& what)
    {
        *error_ = Shown(name_, kShownNameMax) + ":" + std::to_string(line) + ": " + what;
        return false;
    }

    bool Address(std::string_view s, std::uint16_t* out)
    {
        std::uint64_t v;
        if (!ParseNumber(s, 0xffff, &v))
            return Fail("bad address " + Quote(s));
        *out = static_cast<std::uint16_t>(v);
        return true;
    }

    bool Byte(std::string_view s, std::uint64_t max, std::uint8_t* out, const char* what)
    {
        std::uint64_t v;
        if (!ParseNumber(s, max, &v))
            return Fail(std::string("bad ") + what + " " + Quote(s));
        *out = static_cast<std::uint8_t>(v);
        return true;
    }

    // Defined after the table, which it reads.
    bool Statement(const Words& w);

    // The statement being read was not written as its table entry says.
    bool Usage()
    {
        return Fail("expected " + std::string(statement_->usage));
    }

    bool Lpt(const Words& w)
    {
        if (w.size() != 3)
            return Usage();
        std::uint64_t n;
        if (!ParseNumber(w[1], kLptSlots, &n) || n < 1)
            return Fail("printer port slot must be 1 to " + std::to_string(kLptSlots) + ", not " +
                        Quote(w[1]));
        if (slot_seen_[n - 1])
            return Fail("slot " + std::to_string(n) + " is given twice");
        slot_seen_[n - 1] = true;
        if (Lower(w[2]) == "ebda") {
            if (n != kLptSlots)
                return Fail("only slot " + std::to_string(kLptSlots) +
                            " can hold the extended BIOS data area");
            out_->lpt4_ebda = true;
            out_->lpt[kLptSlots - 1] = static_cast<std::uint16_t>(kEbdaBaseKiB * 64);
            return true;
        }
        return Address(w[2], &out_->lpt[n - 1]);
    }

    bool Port(const Words& w)
    {
        if (w.size() < 3)
            return Usage();
        SimPortConfig p;
        if (!Address(w[1], &p.base))
            return false;
        if (!LptRegistersFit(p.base))
            return Fail("a port's base address must be " + Hex(kLptLowestBase) + " to " +
                        Hex(kLptHighestBase));
        for (const SimPortConfig& q : out_->ports) {
            if (p.base < q.base + kLptRegisters && q.base < p.base + kLptRegisters)
                return Fail("port " + Hex(p.base) + " overlaps the port at " + Hex(q.base));
        }
        const std::string kind = Lower(w[2]);
        if (kind == "standard")
            p.kind = PortKind::kStandard;
        else if (kind == "bidirectional")
            p.kind = PortKind::kBidirectional;
        else if (kind == "faulty")
            p.kind = PortKind::kFaulty;
        else
            return Fail("unknown port kind " + Quote(w[2]));
        static const char* const kOptions[] = {"control", "data", "ctrl", "status"};
        bool given[std::size(kOptions)] = {};
        for (std::size_t i = 3; i < w.size(); ++i) {
            const std::string opt = Lower(w[i]);
            const std::size_t eq = opt.find('=');
            const std::string key = opt.substr(0, eq);
            const std::string_view value =
                eq == std::string::npos ? std::string_view() : w[i].substr(eq + 1);
            const auto known = std::find(std::begin(kOptions), std::end(kOptions), key);
            if (known == std::end(kOptions))
                return Fail("unknown port option " + Quote(w[i]));
            // A repeated option is a typing slip, not a last-one-wins setting.
            bool& seen = given[known - std::begin(kOptions)];
            if (seen)
                return Fail("option '" + key + "' is given twice");
            seen = true;
            bool ok;
            if (key == "control")
                ok = Control(value, &p);
            else if (key == "data")
                ok = Byte(value, 0xff, &p.data, "data value");
            else if (key == "ctrl")
                ok = Byte(value, 0xff, &p.ctrl, "ctrl value");
            else
                ok = Byte(value, kStatusUnused, &p.status, "status value (0 to 7)");
            if (!ok)
                return false;
        }
        out_->ports.push_back(p);
        return true;
    }

    bool Control(std::string_view value, SimPortConfig* p)
    {
        const std::string v = Lower(value);
        if (v == "pins") {
            p->ctrl_mode = CtrlMode::kPins;
            return true;
        }
        if (v == "latch") {
            p->ctrl_mode = CtrlMode::kLatch;
            return true;
        }
        p->ctrl_mode = CtrlMode::kConstant;
        return Byte(value, 0xff, &p->ctrl_constant, "control value (pins, latch or a byte)");
    }

    bool Joystick(const Words& w)
    {
        return Device(w, DeviceKind::kJoystick);
    }

    bool Printer(const Words& w)
    {
        return Device(w, DeviceKind::kPrinter);
    }

    bool Device(const Words& w, DeviceKind kind)
    {
        const bool joystick = kind == DeviceKind::kJoystick;
        if (w.size() < 2 || w.size() > (joystick ? 3u : 2u))
            return Usage();
        PendingDevice d{line_, 0, kind, kLptPadMaxButtons};
        if (!Address(w[1], &d.addr))
            return false;
        if (w.size() == 3) {
            const std::string opt = Lower(w[2]);
            if (opt == "buttons=1")
                d.buttons = 1;
            else if (opt != "buttons=4")
                return Fail("expected buttons=1 or buttons=4, not " + Quote(w[2]));
        }
        devices_.push_back(d);
        return true;
    }

    bool At(const Words& w)
    {
        if (w.size() < 3)
            return Usage();
        SimEvent e;
        if (!ParseWhen(w[1], &e.when))
            return BadMoment(w[1]);
        if (!(w.size() == 3 && Lower(w[2]) == "none")) {
            for (std::size_t i = 2; i < w.size(); ++i) {
                SimLines bit;
                if (!ParseLine(w[i], &bit))
                    return Fail("unknown joystick line " + Quote(w[i]));
                e.lines |= bit;
            }
        }
        // Two lines for one moment leave the joystick's state to whichever
        // comes last in the file, which is never what the author meant.
        if (!moments_.insert({e.when.timed, e.when.value}).second)
            return Fail("a second 'at' for moment " + Quote(w[1]));
        out_->events.push_back(e);
        at_.push_back({line_, w[1]});
        return true;
    }

    // A line that keeps changing (a loose wire, a dirty switch) would take
    // an 'at' for every change; one toggle stands for them all, each
    // change a moment of its own.  Their count is bounded over the file so
    // that no file of a few bytes can ask for more memory than the machine
    // has.
    bool Toggle(const Words& w)
    {
        if (w.size() < 5)
            return Usage();
        SimWhen from, until, every;
        if (!ParseWhen(w[1], &from) || !from.timed)
            return BadMoment(w[1]);
        if (!ParseWhen(w[2], &until) || !until.timed)
            return BadMoment(w[2]);
        if (!ParseWhen(w[3], &every) || !every.timed || every.value == 0)
            return Usage();
        if (until.value <= from.value)
            return Fail("a toggle that ends at " + Quote(w[2]) + ", not after it starts");
        const std::uint64_t changes = (until.value - from.value + every.value - 1) / every.value;
        if (changes > kMaxToggleChanges - toggled_)
            return Fail("toggles of more than " + std::to_string(kMaxToggleChanges) +
                        " changes in all");
        toggled_ += changes;
        SimLines lines = 0;
        for (std::size_t i = 4; i < w.size(); ++i) {
            SimLines bit;
            if (!ParseLine(w[i], &bit))
                return Fail("unknown joystick line " + Quote(w[i]));
            lines |= bit;
        }
        bool held = true;
        for (std::uint64_t at = from.value; at < until.value; at += every.value, held = !held) {
            SimEvent e;
            e.when = SimWhen{true, at};
            e.lines = held ? lines : 0;
            if (!moments_.insert({true, at}).second)
                return Fail("a toggle's moment " + std::to_string(at) + "us is another's");
            out_->events.push_back(e);
            at_.push_back({line_, w[1]});
        }
        return true;
    }

    bool BadMoment(std::string_view word)
    {
        return Fail("bad moment " + Quote(word) +
                    " (a key-test count, or a time such as 250ms, 2s, 0.5ms or 300us)");
    }

    bool Key(const Words& w)
    {
        if (w.size() != 2)
            return Usage();
        if (out_->has_key)
            return Fail("a second 'key' statement");
        if (!ParseWhen(w[1], &out_->key))
            return BadMoment(w[1]);
        out_->has_key = true;
        return true;
    }

    bool Repeat(const Words& w)
    {
        SimWhen period;
        if (w.size() != 2 || !ParseWhen(w[1], &period) || !period.timed || period.value == 0)
            return Usage();
        if (out_->repeat_us)
            return Fail("a second 'repeat' statement");
        out_->repeat_us = period.value;
        period_word_ = w[1];
        return true;
    }

    // The step is at most a second: the program's waits count in steps,
    // and a coarser one would skip every moment a person could be timed by.
    bool Clock(const Words& w)
    {
        SimWhen step;
        if (w.size() != 3 || Lower(w[1]) != "step" || !ParseWhen(w[2], &step) || !step.timed ||
            step.value == 0 || step.value > 1000000)
            return Usage();
        if (out_->clock_step_us)
            return Fail("a second 'clock' statement");
        out_->clock_step_us = step.value;
        return true;
    }

    // A moment at or past the period would never come round: the schedule
    // starts over first.  Checked once the whole file is read, since the
    // period may be stated after the moments it bounds.
    bool Period()
    {
        for (std::size_t i = 0; out_->repeat_us && i < out_->events.size(); ++i) {
            const SimWhen& when = out_->events[i].when;
            if (when.timed && when.value >= out_->repeat_us)
                return FailAt(at_[i].line, "moment " + Quote(at_[i].word) +
                                               " is not before the repeat period " +
                                               Quote(period_word_));
        }
        return true;
    }

    // Attaches each device to its port, now that every port is known.
    bool Devices()
    {
        for (const PendingDevice& d : devices_) {
            auto p = std::find_if(out_->ports.begin(), out_->ports.end(),
                                  [&](const SimPortConfig& q) { return q.base == d.addr; });
            if (p == out_->ports.end())
                return FailAt(d.line, "no port at " + Hex(d.addr) + " for this device");
            if (p->device != DeviceKind::kNone)
                return FailAt(d.line, "a second device on the port at " + Hex(d.addr));
            p->device = d.kind;
            p->buttons = d.buttons;
        }
        return true;
    }

    std::string_view name_;
    const StatementKind* statement_ = nullptr;
    Scenario* out_;
    std::string* error_;
    int line_ = 0;
    bool slot_seen_[kLptSlots] = {};
    std::vector<PendingDevice> devices_;
    // Every moment of an 'at', as (timed, value): 2s and 2000ms are one.
    std::set<std::pair<bool, std::uint64_t>> moments_;
    // Where each event was written, in the order of out_->events.
    struct AtSource {
        int line;
        std::string_view word;
    };
    std::vector<AtSource> at_;
    std::uint64_t toggled_ = 0; // changes of the toggles so far
    std::string_view period_word_;
};

// Every statement is here and only here: the manual page and the fuzzer's
// dictionary are checked against this table, and the usage texts are
// quoted by the manual's list of errors.
const Parser::StatementKind Parser::kStatements[] = {
    {"lpt", &Parser::Lpt, "'lpt N ADDR'"},
    {"port", &Parser::Port, "'port ADDR KIND [options]'"},
    {"joystick", &Parser::Joystick, "'joystick ADDR [buttons=1|4]'"},
    {"printer", &Parser::Printer, "'printer ADDR'"},
    {"at", &Parser::At, "'at WHEN LINES...' or 'at WHEN none'"},
    {"toggle", &Parser::Toggle, "'toggle FROM UNTIL EVERY LINES...' with times such as 2s 3s 10ms"},
    {"key", &Parser::Key, "'key WHEN'"},
    {"repeat", &Parser::Repeat, "'repeat TIME' with a time such as 4s"},
    {"clock", &Parser::Clock, "'clock step TIME' with a time from 1us to 1s, such as 10us"},
};

bool Parser::Statement(const Words& w)
{
    const std::string verb = Lower(w[0]);
    for (const StatementKind& kind : kStatements) {
        if (verb == kind.verb) {
            statement_ = &kind;
            return (this->*kind.handler)(w);
        }
    }
    return Fail("unknown statement " + Quote(w[0]));
}

} // namespace

std::vector<ScenarioStatement> ScenarioStatements()
{
    std::vector<ScenarioStatement> out;
    for (const Parser::StatementKind& kind : Parser::kStatements)
        out.push_back(ScenarioStatement{kind.verb, kind.usage});
    return out;
}

bool ParseScenario(std::string_view text, std::string_view name, Scenario* out, std::string* error)
{
    return Parser(name, out, error).Run(text);
}
