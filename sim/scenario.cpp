#include "sim/scenario.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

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
    unsigned base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty())
        return false;
    std::uint64_t v = 0;
    for (char c : s) {
        const int lc = std::tolower(static_cast<unsigned char>(c));
        unsigned digit;
        if (lc >= '0' && lc <= '9')
            digit = static_cast<unsigned>(lc - '0');
        else if (base == 16 && lc >= 'a' && lc <= 'f')
            digit = static_cast<unsigned>(lc - 'a' + 10);
        else
            return false;
        v = v * base + digit;
        if (v > max)
            return false;
    }
    *out = v;
    return true;
}

// A key-test count, or a time with "ms" or "s".
bool ParseWhen(std::string_view s, SimWhen* out)
{
    const std::string w = Lower(s);
    constexpr std::uint64_t kMaxMs = 1000ull * 60 * 60 * 24 * 365;
    std::uint64_t v = 0;
    if (w.size() > 2 && w.compare(w.size() - 2, 2, "ms") == 0) {
        if (!ParseNumber(std::string_view(w).substr(0, w.size() - 2), kMaxMs, &v))
            return false;
        *out = SimWhen{true, v};
        return true;
    }
    if (w.size() > 1 && w.back() == 's') {
        if (!ParseNumber(std::string_view(w).substr(0, w.size() - 1), kMaxMs / 1000, &v))
            return false;
        *out = SimWhen{true, v * 1000};
        return true;
    }
    if (!ParseNumber(w, UINT32_MAX, &v))
        return false;
    *out = SimWhen{false, v};
    return true;
}

bool ParseLine(std::string_view name, std::uint8_t* bit)
{
    static constexpr struct {
        const char* name;
        std::uint8_t bit;
    } kLines[] = {
        {"up", kLineUp},        {"down", kLineDown},    {"left", kLineLeft},
        {"right", kLineRight},  {"fire_1", kLineFire1}, {"fire_2", kLineFire2},
        {"fire_3", kLineFire3}, {"fire_4", kLineFire4},
    };
    const std::string w = Lower(name);
    for (const auto& l : kLines) {
        if (w == l.name) {
            *bit = l.bit;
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
    Parser(std::string_view name, Scenario* out, std::string* error)
        : name_(name), out_(out), error_(error)
    {
    }

    bool Run(std::string_view text)
    {
        *out_ = Scenario{};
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
        return Devices();
    }

private:
    bool Fail(const std::string& what)
    {
        return FailAt(line_, what);
    }

    bool FailAt(int line, const std::string& what)
    {
        *error_ = std::string(name_) + ":" + std::to_string(line) + ": " + what;
        return false;
    }

    bool Address(std::string_view s, std::uint16_t* out)
    {
        std::uint64_t v;
        if (!ParseNumber(s, 0xffff, &v))
            return Fail("bad address '" + std::string(s) + "'");
        *out = static_cast<std::uint16_t>(v);
        return true;
    }

    bool Byte(std::string_view s, std::uint64_t max, std::uint8_t* out, const char* what)
    {
        std::uint64_t v;
        if (!ParseNumber(s, max, &v))
            return Fail(std::string("bad ") + what + " '" + std::string(s) + "'");
        *out = static_cast<std::uint8_t>(v);
        return true;
    }

    bool Statement(const Words& w)
    {
        const std::string verb = Lower(w[0]);
        if (verb == "lpt")
            return Lpt(w);
        if (verb == "port")
            return Port(w);
        if (verb == "joystick" || verb == "printer")
            return Device(w, verb == "joystick" ? DeviceKind::kJoystick : DeviceKind::kPrinter);
        if (verb == "at")
            return At(w);
        if (verb == "key")
            return Key(w);
        if (verb == "repeat")
            return Repeat(w);
        return Fail("unknown statement '" + std::string(w[0]) + "'");
    }

    bool Lpt(const Words& w)
    {
        if (w.size() != 3)
            return Fail("expected 'lpt N ADDR'");
        std::uint64_t n;
        if (!ParseNumber(w[1], 4, &n) || n < 1)
            return Fail("printer port slot must be 1 to 4, not '" + std::string(w[1]) + "'");
        if (slot_seen_[n - 1])
            return Fail("slot " + std::to_string(n) + " is given twice");
        slot_seen_[n - 1] = true;
        if (Lower(w[2]) == "ebda") {
            if (n != 4)
                return Fail("only slot 4 can hold the extended BIOS data area");
            out_->lpt4_ebda = true;
            out_->lpt[3] = static_cast<std::uint16_t>(kEbdaBaseKiB * 64);
            return true;
        }
        return Address(w[2], &out_->lpt[n - 1]);
    }

    bool Port(const Words& w)
    {
        if (w.size() < 3)
            return Fail("expected 'port ADDR KIND [options]'");
        SimPortConfig p;
        if (!Address(w[1], &p.base))
            return false;
        if (p.base == 0 || p.base > 0xfffd)
            return Fail("a port's base address must be 1 to 0xfffd");
        for (const SimPortConfig& q : out_->ports) {
            if (p.base < q.base + 3 && q.base < p.base + 3)
                return Fail("port 0x" + Hex(p.base) + " overlaps the port at 0x" + Hex(q.base));
        }
        const std::string kind = Lower(w[2]);
        if (kind == "standard")
            p.kind = PortKind::kStandard;
        else if (kind == "bidirectional")
            p.kind = PortKind::kBidirectional;
        else if (kind == "faulty")
            p.kind = PortKind::kFaulty;
        else
            return Fail("unknown port kind '" + std::string(w[2]) + "'");
        for (std::size_t i = 3; i < w.size(); ++i) {
            const std::string opt = Lower(w[i]);
            const std::size_t eq = opt.find('=');
            const std::string key = opt.substr(0, eq);
            const std::string_view value =
                eq == std::string::npos ? std::string_view() : w[i].substr(eq + 1);
            bool ok;
            if (key == "control")
                ok = Control(value, &p);
            else if (key == "data")
                ok = Byte(value, 0xff, &p.data, "data value");
            else if (key == "ctrl")
                ok = Byte(value, 0xff, &p.ctrl, "ctrl value");
            else if (key == "status")
                ok = Byte(value, 7, &p.status, "status value (0 to 7)");
            else
                return Fail("unknown port option '" + std::string(w[i]) + "'");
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

    bool Device(const Words& w, DeviceKind kind)
    {
        const bool joystick = kind == DeviceKind::kJoystick;
        if (w.size() < 2 || w.size() > (joystick ? 3u : 2u))
            return Fail(joystick ? "expected 'joystick ADDR [buttons=1|4]'"
                                 : "expected 'printer ADDR'");
        PendingDevice d{line_, 0, kind, 4};
        if (!Address(w[1], &d.addr))
            return false;
        if (w.size() == 3) {
            const std::string opt = Lower(w[2]);
            if (opt == "buttons=1")
                d.buttons = 1;
            else if (opt != "buttons=4")
                return Fail("expected buttons=1 or buttons=4, not '" + std::string(w[2]) + "'");
        }
        devices_.push_back(d);
        return true;
    }

    bool At(const Words& w)
    {
        if (w.size() < 3)
            return Fail("expected 'at WHEN LINES...' or 'at WHEN none'");
        SimEvent e;
        if (!ParseWhen(w[1], &e.when))
            return Fail("bad moment '" + std::string(w[1]) +
                        "' (a key-test count, or a time such as 250ms or 2s)");
        if (w.size() == 3 && Lower(w[2]) == "none") {
            out_->events.push_back(e);
            return true;
        }
        for (std::size_t i = 2; i < w.size(); ++i) {
            std::uint8_t bit;
            if (!ParseLine(w[i], &bit))
                return Fail("unknown joystick line '" + std::string(w[i]) + "'");
            e.lines |= bit;
        }
        out_->events.push_back(e);
        return true;
    }

    bool Key(const Words& w)
    {
        if (w.size() != 2)
            return Fail("expected 'key WHEN'");
        if (out_->has_key)
            return Fail("a second 'key' statement");
        if (!ParseWhen(w[1], &out_->key))
            return Fail("bad moment '" + std::string(w[1]) +
                        "' (a key-test count, or a time such as 250ms or 2s)");
        out_->has_key = true;
        return true;
    }

    bool Repeat(const Words& w)
    {
        SimWhen period;
        if (w.size() != 2 || !ParseWhen(w[1], &period) || !period.timed || period.value == 0)
            return Fail("expected 'repeat TIME' with a time such as 4s");
        out_->repeat_ms = period.value;
        return true;
    }

    // Attaches each device to its port, now that every port is known.
    bool Devices()
    {
        for (const PendingDevice& d : devices_) {
            auto p = std::find_if(out_->ports.begin(), out_->ports.end(),
                                  [&](const SimPortConfig& q) { return q.base == d.addr; });
            if (p == out_->ports.end())
                return FailAt(d.line, "no port at 0x" + Hex(d.addr) + " for this device");
            if (p->device != DeviceKind::kNone)
                return FailAt(d.line, "a second device on the port at 0x" + Hex(d.addr));
            p->device = d.kind;
            p->buttons = d.buttons;
        }
        return true;
    }

    static std::string Hex(unsigned v)
    {
        static const char kDigits[] = "0123456789abcdef";
        std::string s;
        do {
            s.insert(s.begin(), kDigits[v & 15]);
            v >>= 4;
        } while (v);
        return s;
    }

    std::string_view name_;
    Scenario* out_;
    std::string* error_;
    int line_ = 0;
    bool slot_seen_[4] = {false, false, false, false};
    std::vector<PendingDevice> devices_;
};

} // namespace

bool ParseScenario(std::string_view text, std::string_view name, Scenario* out, std::string* error)
{
    return Parser(name, out, error).Run(text);
}
