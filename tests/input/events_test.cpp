// The mapping from successive samples to input events, read back as
// struct input_event records from a pipe standing in for /dev/uinput.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "input/events.h"

namespace {

// Feeds pairs of joystick states to EmitSample and MapSample and compares the resulting input
// events with expected lists. Held turns a word list into pad flags. EmitSample writes to the
// fixture's pipe, and ReadBack drains it into Ev values that compare and print easily. The first
// two tests share one table of cases, so the written bytes and the mapped array are held to the
// same answers. The last two cover a run of samples that carries the previous state forward, and a
// pipe with no reader.
struct Ev {
    int type;
    int code;
    int value;
    bool operator==(const Ev& o) const
    {
        return type == o.type && code == o.code && value == o.value;
    }
};

std::ostream& operator<<(std::ostream& os, const Ev& e)
{
    return os << "{" << e.type << ", " << e.code << ", " << e.value << "}";
}

constexpr Ev kSyn{EV_SYN, SYN_REPORT, 0};
Ev X(int v)
{
    return {EV_ABS, ABS_X, v};
}
Ev Y(int v)
{
    return {EV_ABS, ABS_Y, v};
}
Ev Key(int code, int v)
{
    return {EV_KEY, code, v};
}

// Flags from a word list: "up left fire_2".
LptPadFlags Held(const std::string& words)
{
    LptPadFlags f{};
    auto has = [&](const char* w) {
        // Spaces around both the list and the word make this a whole-word match, including the
        // first and last words. An empty list becomes two spaces and matches no flag.
        return (" " + words + " ").find(std::string(" ") + w + " ") != std::string::npos;
    };
    f.UP = has("up");
    f.DOWN = has("down");
    f.LEFT = has("left");
    f.RIGHT = has("right");
    f.FIRE_1 = has("fire_1");
    f.FIRE_2 = has("fire_2");
    f.FIRE_3 = has("fire_3");
    f.FIRE_4 = has("fire_4");
    return f;
}

class FakeUinput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Non-blocking, because the test holds the write end open: a read from the drained pipe
        // must return EAGAIN instead of waiting forever.
        ASSERT_EQ(pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0);
    }
    void TearDown() override
    {
        close(fds_[0]);
        close(fds_[1]);
    }
    int WriteEnd() const
    {
        return fds_[1];
    }
    // Every whole record written so far; a partial record fails the test.
    std::vector<Ev> ReadBack()
    {
        std::vector<Ev> out;
        input_event e;
        ssize_t r;
        while ((r = read(fds_[0], &e, sizeof e)) == static_cast<ssize_t>(sizeof e))
            out.push_back({e.type, e.code, e.value});
        // Zero would mean end of file and a positive count a torn record, so errno is consulted
        // only after a negative result.
        EXPECT_TRUE(r < 0 && errno == EAGAIN) << "a short record of " << r << " bytes";
        return out;
    }

private:
    // TearDown runs even if SetUp fails, and close(-1) then merely returns an error.
    int fds_[2] = {-1, -1};
};

// An empty want means that nothing is written, not even the closing kSyn.
struct Case {
    const char* what;
    const char* prev;
    const char* cur;
    int buttons;
    std::vector<Ev> want;
};

const std::vector<Case> kCases = {
    {"still, centred", "", "", 4, {}},
    {"still, held", "up left fire_1 fire_3", "up left fire_1 fire_3", 4, {}},
    {"left is -1", "", "left", 1, {X(-1), kSyn}},
    {"right is +1", "", "right", 1, {X(1), kSyn}},
    {"up is -1", "", "up", 1, {Y(-1), kSyn}},
    {"down is +1", "", "down", 1, {Y(1), kSyn}},
    {"a diagonal: X before Y", "", "down right", 1, {X(1), Y(1), kSyn}},
    {"back to centre", "up left", "", 1, {X(0), Y(0), kSyn}},
    {"across in one sample", "left", "right", 1, {X(1), kSyn}},
    {"only the axis that changed", "up left", "up right", 1, {X(1), kSyn}},
    {"fire 1 pressed", "", "fire_1", 1, {Key(BTN_TRIGGER, 1), kSyn}},
    {"fire 1 released", "fire_1", "", 1, {Key(BTN_TRIGGER, 0), kSyn}},
    {"the four buttons in order",
     "",
     "fire_4 fire_2 fire_3 fire_1",
     4,
     {Key(BTN_TRIGGER, 1), Key(BTN_THUMB, 1), Key(BTN_THUMB2, 1), Key(BTN_TOP, 1), kSyn}},
    {"buttons 2-4 released",
     "fire_2 fire_3 fire_4",
     "",
     4,
     {Key(BTN_THUMB, 0), Key(BTN_THUMB2, 0), Key(BTN_TOP, 0), kSyn}},
    {"everything at once: axes before buttons",
     "",
     "up right fire_1 fire_4",
     4,
     {X(1), Y(-1), Key(BTN_TRIGGER, 1), Key(BTN_TOP, 1), kSyn}},
    {"one-button port ignores buttons 2-4", "", "fire_2 fire_3 fire_4", 1, {}},
    {"one-button port: fire 1 only", "fire_2", "fire_1 fire_3", 1, {Key(BTN_TRIGGER, 1), kSyn}},
};

TEST_F(FakeUinput, EachChangeIsItsEventsThenOneReport)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(EmitSample(WriteEnd(), Held(c.prev), Held(c.cur), c.buttons));
        // The cases share one pipe, so this read must also empty it before the next case writes.
        EXPECT_EQ(ReadBack(), c.want);
    }
}

TEST_F(FakeUinput, MapSampleAgreesWithWhatIsWritten)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        input_event out[kMaxEvents];
        const std::size_t n = MapSample(Held(c.prev), Held(c.cur), c.buttons, out);
        // The count includes kSyn, and must match before the loop indexes want.
        ASSERT_EQ(n, c.want.size());
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ((Ev{out[i].type, out[i].code, out[i].value}), c.want[i]) << i;
    }
}

// A run of samples as the loop passes them, read back in one go: one
// report closes each sample that changed anything, and the samples in
// between add nothing.
TEST_F(FakeUinput, OneReportPerChangeAcrossARun)
{
    const std::vector<const char*> samples = {"", "", "up",     "up",     "up left", "",
                                              "", "", "fire_2", "fire_2", "",        ""};
    const std::vector<Ev> want = {
        Y(-1),
        kSyn, // up
        X(-1),
        kSyn, // up left
        X(0),
        Y(0),
        kSyn, // centred
        Key(BTN_THUMB, 1),
        kSyn, // fire_2
        Key(BTN_THUMB, 0),
        kSyn, // released
    };
    // Starts with everything released, so the leading empty samples count as no change.
    LptPadFlags prev{};
    for (const char* s : samples) {
        const LptPadFlags cur = Held(s);
        ASSERT_TRUE(EmitSample(WriteEnd(), prev, cur, 4)) << s;
        prev = cur;
    }
    // Five of the twelve samples change something, leaving eleven records in the pipe in order.
    EXPECT_EQ(ReadBack(), want);
}

TEST_F(FakeUinput, AClosedReaderIsAnError)
{
    // A separate pipe, since TearDown closes the fixture's own descriptors.
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    close(fds[0]);
    // By default SIGPIPE would kill the test process before the write could return EPIPE.
    signal(SIGPIPE, SIG_IGN);
    errno = 0;
    // The states must differ, or there would be nothing to write and no error to see.
    EXPECT_FALSE(EmitSample(fds[1], Held(""), Held("up"), 4));
    EXPECT_EQ(errno, EPIPE);
    close(fds[1]);
}

} // namespace
