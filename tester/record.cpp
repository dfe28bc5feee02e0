#include "tester/record.h"

#include <cstdint>

#include "driver/lptpad.h"
#include "portio/bios_table.h"
#include "portio/lpt_model.h"
#include "portio/portio.h"
#include "portio/services.h"
#include "tester/survey.h"
#include "tester/timeline.h"
#include "texts/scenario_file.h"
#include "texts/version.h"

namespace {

// Why a record ends before the check does.
enum class Cut : std::uint8_t {
    kNone,
    kStepFull, // a step changed more often than its timeline keeps
    kClock,    // the microsecond clock came round, past some 71 minutes
    kBound,    // the scenario file's bound was reached
};

struct Record {
    const char* file; // nullptr while nothing is recorded
    CheckForms forms;
    std::int16_t port;
    int asked;
    std::uint32_t start_us;
    LptPadLineSet lines;      // as last recorded
    bool pending;             // a change not yet written, which another in
    std::uint32_t pending_us; // the same microsecond replaces; also the
                              // latest moment, written or not
    LptPadLineSet pending_lines;
    bool stopped; // a key is written
    Cut cut;
    int cut_line;        // the step's line, for kStepFull
    std::uint32_t bytes; // formatted so far
    bool any_note;       // the header's list of what is not reproduced has begun
};

Record g_record;

// Every statement goes through here, so that the bound is kept count of.
#define LPTPAD_RECORD(...) (g_record.bytes += static_cast<std::uint32_t>(PrintRecord(__VA_ARGS__)))

// The longest line that a change can take: "at", the moment, every line.
constexpr std::uint32_t LongestChange()
{
    // A line ends in "\r\n" on DOS.
    std::uint32_t n = sizeof "at 4294967295us" - 1 + 2;
    for (const LptPadLine& line : kLptPadLines) {
        const char* name = line.name;
        ++n;
        while (*name++ != '\0')
            ++n;
    }
    return n;
}

// A header of a few dozen lines, and a step's changes with its first
// reading and the one before it, for each line: the scenario's bound holds
// the longest record a check can make.
constexpr std::uint32_t kHeaderMostBytes = 8192;
// A second after the end.
constexpr std::uint32_t kKeyAfterUs = 1000000;
constexpr std::uint32_t kChangesMost = kLptPadLineCount * (kTimelineChanges + 2);
static_assert(kHeaderMostBytes + kChangesMost * LongestChange() <= kLptPadScenarioMaxBytes,
              "the simulated PC reads every record the check writes");

void WritePending()
{
    Record& r = g_record;
    if (!r.pending)
        return;
    r.pending = false;
    LPTPAD_RECORD("at %uus", r.pending_us);
    if (r.pending_lines == 0)
        LPTPAD_RECORD(" none");
    for (int i = 0; i < kLptPadLineCount; ++i) {
        if (r.pending_lines & LptPadLineBit(i))
            LPTPAD_RECORD(" %s", kLptPadLines[i].name);
    }
    LPTPAD_RECORD("\n");
}

// What ended the record early, after "the check " or "the step for LINE ".
const char* CutText(Cut cut)
{
    switch (cut) {
    case Cut::kStepFull:
        return "had more changes than a step keeps";
    case Cut::kClock:
        return "ran past the microsecond clock's 71 minutes";
    case Cut::kBound:
        return "reached the scenario file's bound of " LPTPAD_SCENARIO_MAX_TEXT;
    case Cut::kNone:
        break;
    }
    return "";
}

// The record ends here and says why; the check goes on.
void CutHere(Cut why, int line)
{
    Record& r = g_record;
    WritePending();
    r.cut = why;
    r.cut_line = line;
    if (why == Cut::kStepFull)
        LPTPAD_RECORD("# The record ends here: the step for %s %s (%d).\n", kLptPadLines[line].name,
                      CutText(why), kTimelineChanges);
    else
        LPTPAD_RECORD("# The record ends here: the check %s.\n", CutText(why));
    FlushRecord();
}

bool Recording()
{
    return g_record.file != nullptr && g_record.cut == Cut::kNone;
}

// The lines a port with `buttons` buttons reads; the others keep what the
// record last gave them.
LptPadLineSet Read(int buttons)
{
    return static_cast<LptPadLineSet>((1u << LptPadLinesRead(buttons)) - 1u);
}

void Change(std::uint32_t us, LptPadLineSet lines)
{
    Record& r = g_record;
    if (lines == r.lines)
        return;
    if (us < r.pending_us) {
        CutHere(Cut::kClock, 0);
        return;
    }
    // Two changes in one microsecond are one moment to the scenario.
    if (!(r.pending && r.pending_us == us))
        WritePending();
    if (r.bytes + LongestChange() > kLptPadScenarioMaxBytes - kHeaderMostBytes) {
        CutHere(Cut::kBound, 0);
        return;
    }
    r.pending = true;
    r.pending_us = us;
    r.pending_lines = lines;
    r.lines = lines;
}

// ---- The machine: statements that reproduce the readings, and what they
// cannot.

// How the control register of the port taken will read in the record.
enum class Control : std::uint8_t { kPins, kConstant };

struct Taken {
    Control control;
    std::uint8_t constant;
    LptPadLineSet lines; // as the port was taken
};

// The control register as the record's port reads it, with latch written.
std::uint8_t ModelCtrl(const Taken& taken, std::uint8_t latch, bool powered)
{
    if (taken.control == Control::kConstant)
        return taken.constant;
    return ModelCtrlPins(latch, powered ? LptPadPinsLow(taken.lines, kLptCtrlOffset) : 0);
}

void StartNote()
{
    if (!g_record.any_note)
        LPTPAD_RECORD("# Not reproduced:\n");
    g_record.any_note = true;
}

// One reading that the record's machine gives otherwise.
void NoteMismatch(std::uint16_t base, const char* what, unsigned read, unsigned model)
{
    if (read == model)
        return;
    StartNote();
    LPTPAD_RECORD("#   port 0x%x, %s: read 0x%x, the simulated port gives 0x%x\n", base, what, read,
                  model);
}

void Note(const char* text, unsigned value)
{
    StartNote();
    LPTPAD_RECORD("#   %s0x%x\n", text, value);
}

Taken Decide(const Detection& seen)
{
    Taken taken{Control::kPins, 0, 0};
    if (seen.powered) {
        for (int i = 0; i < kLptPadLineCount; ++i) {
            const LptPadLine& line = kLptPadLines[i];
            if (line.signal->offset == kLptStatusOffset && LptPadLineActive(line, seen.status))
                taken.lines = static_cast<LptPadLineSet>(taken.lines | LptPadLineBit(i));
        }
    }
    if (!seen.taken)
        return taken;
    const LptPadLineSet with_extras = static_cast<LptPadLineSet>(taken.lines | seen.extras);
    const Taken pins{Control::kPins, 0, with_extras};
    const bool as_pins = seen.pulled == ModelCtrl(pins, kLptPadCtrlPull, false) &&
                         seen.released == ModelCtrl(pins, kLptPadCtrlRelease, true);
    const bool four = LptPadCtrlLines(seen.pulled) == kLptPadPulledLines &&
                      LptPadCtrlLines(seen.released) == kLptPadReleasedLines;
    // A port whose button lines read right in every other bit too reads
    // its pins; one that reads the same whatever was written, a constant.
    // Neither is a mix, recorded as the nearer of the two.
    if (as_pins || (four && seen.pulled != seen.released) || seen.extras != 0)
        return pins;
    return Taken{Control::kConstant, seen.pulled, taken.lines};
}

bool Drives(const PortSurvey& s)
{
    return !(s.mode == PortMode::kBidirectional && (s.ctrl & kCtrlInput));
}

struct TableRead {
    std::uint16_t word[kLptSlots];
    std::uint16_t base_kib;
    bool own; // the BIOS table's own words
};

// An extended BIOS data area in slot 4 that the simulated PC has no word
// for: its is always in the last KiB of 640.
bool LostEbda(const TableRead& table, int i)
{
    const auto n = static_cast<std::int16_t>(i + 1);
    return LptIsEbdaSegment(n, table.word[i], table.base_kib) && table.base_kib != kEbdaBaseKiB;
}

void NoteTable(const TableRead& table)
{
    if (!table.own)
        LPTPAD_RECORD("# The ports as found: the BIOS table, then the kernel's list for the\n"
                      "# slots the table leaves empty, written as the table's words: where a\n"
                      "# port does not exist, a replay explains it by these words alone.\n");
    for (int i = 0; i < kLptSlots; ++i) {
        if (LostEbda(table, i))
            Note("the extended BIOS data area in the table's slot 4, at segment ", table.word[i]);
    }
}

void WriteTable(const TableRead& table)
{
    for (int i = 0; i < kLptSlots; ++i) {
        const auto n = static_cast<std::int16_t>(i + 1);
        if (table.word[i] == 0 || LostEbda(table, i))
            continue;
        if (LptIsEbdaSegment(n, table.word[i], table.base_kib))
            LPTPAD_RECORD("lpt %d ebda\n", n);
        else
            LPTPAD_RECORD("lpt %d 0x%x\n", n, table.word[i]);
    }
}

// Whether slot n's port is written: the first slot of each base, and none
// that overlaps one written before it.
bool Written(std::int16_t n, bool note)
{
    const std::uint16_t base = SurveyOf(n).base;
    if (base == 0)
        return false;
    for (std::int16_t k = 1; k < n; ++k) {
        const std::uint16_t other = SurveyOf(k).base;
        if (other == base)
            return false;
        if (other != 0 && base < other + kLptRegisters && other < base + kLptRegisters) {
            if (note)
                Note("a port overlapping another, left out: the one at ", base);
            return false;
        }
    }
    return true;
}

void NotePort(std::int16_t n, std::int16_t chosen, const Detection& seen, const Taken& taken)
{
    if (!Written(n, true))
        return;
    const PortSurvey& s = SurveyOf(n);
    const bool joystick = n == chosen;
    const auto latch = static_cast<std::uint8_t>(s.ctrl & kModelCtrlWritable);
    const bool powered = joystick && s.data == kLptPadDataPower && Drives(s);
    NoteMismatch(s.base, "the control register as found", s.ctrl,
                 joystick ? ModelCtrl(taken, latch, powered) : ModelCtrlPins(latch, 0));
    if (s.mode == PortMode::kFaulty)
        NoteMismatch(s.base, "the faulty data register as found", s.data, kModelUndrivenData);
    if (!joystick || !seen.taken)
        return;
    NoteMismatch(s.base, "the control register after the pull", seen.pulled,
                 ModelCtrl(taken, kLptPadCtrlPull, false));
    NoteMismatch(s.base, "the control register after the release", seen.released,
                 ModelCtrl(taken, kLptPadCtrlRelease, true));
    NoteMismatch(s.base, "the data register at the dump", seen.dump[0], kLptPadDataPower);
    NoteMismatch(s.base, "the status register at the dump", seen.dump[1], seen.status);
    NoteMismatch(s.base, "the control register at the dump", seen.dump[2],
                 ModelCtrl(taken, kLptPadCtrlRelease, true));
}

void WritePort(std::int16_t n, std::int16_t chosen, const Detection& seen, const Taken& taken)
{
    if (!Written(n, false))
        return;
    const PortSurvey& s = SurveyOf(n);
    static const char* const kKinds[] = {"faulty", "faulty", "standard", "bidirectional"};
    LPTPAD_RECORD("port 0x%x %s", s.base, kKinds[static_cast<int>(s.mode)]);
    if (s.mode != PortMode::kFaulty && s.data != 0)
        LPTPAD_RECORD(" data=0x%x", s.data);
    const auto latch = static_cast<std::uint8_t>(s.ctrl & kModelCtrlWritable);
    if (latch != kModelCtrlAtStart)
        LPTPAD_RECORD(" ctrl=0x%x", latch);
    if (n == chosen && taken.control == Control::kConstant)
        LPTPAD_RECORD(" control=0x%x", taken.constant);
    if (n == chosen && seen.powered && (seen.status & kStatusUnused) != kStatusUnused)
        LPTPAD_RECORD(" status=%d", seen.status & kStatusUnused);
    LPTPAD_RECORD("\n");
}

void WriteHeader()
{
    const Record& r = g_record;
    LPTPAD_RECORD("# lptpad " LPTPAD_VERSION ": a record of the wiring check, %s %d", r.forms.check,
                  r.port);
    if (r.asked != 0)
        LPTPAD_RECORD(" %s %d", r.forms.buttons, r.asked);
    LPTPAD_RECORD("\n# Replay it: LPTPAD_SIM=<this file> lptpad --check %d", r.port);
    if (r.asked != 0)
        LPTPAD_RECORD(" --buttons %d", r.asked);
    LPTPAD_RECORD("\n# Times are microseconds from the check's start; every change of the\n"
                  "# joystick's lines is as the check read it.\n");
}

} // namespace

void RecordStart(const char* file, const CheckForms& forms, std::int16_t n, int asked)
{
    g_record = Record{};
    g_record.file = file;
    g_record.forms = forms;
    g_record.port = n;
    g_record.asked = asked;
    g_record.cut_line = -1;
    if (file)
        g_record.start_us = ClockUs();
}

void RecordMachine(std::int16_t n, const Detection& seen)
{
    if (!Recording())
        return;
    const Taken taken = Decide(seen);
    TableRead table{};
    table.base_kib = kFullBaseKiB;
    table.own = ReadLptTable(table.word, &table.base_kib);
    WriteHeader();
    NoteTable(table);
    for (std::int16_t k = 1; k <= kLptSlots; ++k)
        NotePort(k, n, seen, taken);
    LPTPAD_RECORD("\n");
    WriteTable(table);
    for (std::int16_t k = 1; k <= kLptSlots; ++k)
        WritePort(k, n, seen, taken);
    const PortSurvey& s = SurveyOf(n);
    if (s.base != 0)
        LPTPAD_RECORD("joystick 0x%x buttons=%d\n", s.base,
                      taken.control == Control::kConstant ? 1 : kLptPadMaxButtons);
    if (const std::uint32_t step = ClockStepUs())
        LPTPAD_RECORD("clock step %uus\n", step);
    g_record.lines = 0;
    Change(0, taken.lines);
    FlushRecord();
}

void RecordReading(std::uint32_t at_us, LptPadLineSet lines, int buttons)
{
    if (!Recording())
        return;
    const LptPadLineSet read = Read(buttons);
    Change(at_us - g_record.start_us,
           static_cast<LptPadLineSet>((g_record.lines & ~read) | (lines & read)));
}

void RecordStep(const Timeline& t, int line, int buttons)
{
    if (!Recording() || !t.read)
        return;
    const PhaseRead& push = t.phase[static_cast<int>(Phase::kPush)];
    RecordReading(push.start_us, push.start_lines, buttons);
    for (int k = 0; k < t.count && Recording(); ++k)
        RecordReading(t.at_us[k], t.to[k], buttons);
    // What came after the array was full is not known, so nothing after
    // it can be.
    if (t.full && Recording())
        CutHere(Cut::kStepFull, line);
    FlushRecord();
}

void RecordStop(std::uint32_t at_us, bool interrupted)
{
    if (!Recording())
        return;
    WritePending();
    if (interrupted)
        LPTPAD_RECORD("# Ctrl-C stopped the check here; in the replay a key does.\n");
    LPTPAD_RECORD("key %uus\n", at_us - g_record.start_us);
    g_record.stopped = true;
    FlushRecord();
}

bool RecordEnd()
{
    Record& r = g_record;
    if (!r.file)
        return true;
    WritePending();
    // After everything the run read, so that a replay ends as the run did
    // and never waits for a real keyboard.
    if (!r.stopped)
        LPTPAD_RECORD("key %uus\n", ClockUs() - r.start_us + kKeyAfterUs);
    // Closed before it is named, so that a record the platform failed to
    // write is never said to hold the readings.
    const char* file = r.file;
    r.file = nullptr;
    if (!CloseRecord())
        return false;
    if (r.cut == Cut::kStepFull)
        Print("The record in %s ends at the step for %s: it %s (%d).\n", file,
              kLptPadLines[r.cut_line].name, CutText(r.cut), kTimelineChanges);
    else if (r.cut != Cut::kNone)
        Print("The record in %s ends where the check %s.\n", file, CutText(r.cut));
    else
        Print("The readings are recorded in %s.\n", file);
    return true;
}
