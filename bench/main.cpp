// Runs every lptpad benchmark in one go and prints one table: each figure,
// what it is compared with, the ratio and the bound.  Exits 1 when a bound
// is missed or a measurement fails.  With --smoke everything runs briefly
// and only the exact figures (port accesses per sample) are held to their
// bounds, since times from a debug or sanitizer build mean nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/live.h"

namespace {

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const std::string& name = r.run_name.function_name;
            // Times are reported in each benchmark's unit, nanoseconds here.
            if (r.run_type == Run::RT_Iteration)
                samples_[name].push_back(r.GetAdjustedRealTime());
            else if (r.aggregate_name == "median")
                median_[name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Median over the repetitions; negative when the benchmark did not run.
    double Ns(const std::string& name) const
    {
        if (auto m = median_.find(name); m != median_.end())
            return m->second;
        auto s = samples_.find(name);
        if (s == samples_.end() || s->second.empty())
            return -1;
        return Median(s->second);
    }

    static double Median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

private:
    std::map<std::string, std::vector<double>> samples_;
    std::map<std::string, double> median_;
};

struct Row {
    std::string measure;
    std::string figure;
    std::string reference;
    std::string ratio;
    std::string bound;
    bool checked; // false: no bound applies, or not in this mode
    bool met;
};

std::vector<Row> g_rows;
bool g_failed;

// v with the given number of decimals.
std::string Fmt(int decimals, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

void Add(Row row)
{
    if (row.checked && !row.met)
        g_failed = true;
    g_rows.push_back(std::move(row));
}

void Fail(const std::string& measure, const std::string& error)
{
    std::fprintf(stderr, "lptpad_bench: %s: %s\n", measure.c_str(), error.c_str());
    Add({measure, "failed", "", "", "", true, false});
}

void PrintTable()
{
    const char* head[] = {"measure", "figure", "reference", "ratio", "bound", "met"};
    std::size_t w[5] = {};
    for (int i = 0; i < 5; ++i)
        w[i] = std::strlen(head[i]);
    for (const Row& r : g_rows) {
        const std::string* cells[] = {&r.measure, &r.figure, &r.reference, &r.ratio, &r.bound};
        for (int i = 0; i < 5; ++i)
            w[i] = std::max(w[i], cells[i]->size());
    }
    auto line = [&](const std::string* cells, const char* met) {
        std::printf("| %-*s | %*s | %*s | %*s | %-*s | %-4s |\n", static_cast<int>(w[0]),
                    cells[0].c_str(), static_cast<int>(w[1]), cells[1].c_str(),
                    static_cast<int>(w[2]), cells[2].c_str(), static_cast<int>(w[3]),
                    cells[3].c_str(), static_cast<int>(w[4]), cells[4].c_str(), met);
    };
    const std::string h[] = {head[0], head[1], head[2], head[3], head[4]};
    std::printf("\n");
    line(h, head[5]);
    std::printf("|%s|%s|%s|%s|%s|------|\n", std::string(w[0] + 2, '-').c_str(),
                std::string(w[1] + 2, '-').c_str(), std::string(w[2] + 2, '-').c_str(),
                std::string(w[3] + 2, '-').c_str(), std::string(w[4] + 2, '-').c_str());
    for (const Row& r : g_rows) {
        const std::string cells[] = {r.measure, r.figure, r.reference, r.ratio, r.bound};
        line(cells, !r.checked ? "" : r.met ? "yes" : "NO");
    }
}

struct Settings {
    bool smoke = false;
    int rounds = 16;
    std::chrono::milliseconds window{150};
    int samples = 20000;
    int startups = 15;
};

void AccessRows(const Settings& s)
{
    for (bool four : {false, true}) {
        const std::string measure =
            std::string("port accesses per sample, ReadLptPad") + (four ? "4" : "1") + "Button";
        std::string pattern;
        const Outcome o = AccessesPerSample(four, s.samples, &pattern);
        if (!o.ok) {
            Fail(measure, o.error);
            continue;
        }
        const double want = four ? 3 : 1;
        Add({measure + " (" + pattern + ")", Fmt(0, o.value), std::to_string(s.samples) + " passes",
             "", "= " + Fmt(0, want), true, o.value == want});
    }
}

void MicroRows(const Collector& c, const Settings& s, double passes_per_s)
{
    for (const char* which : {"1", "4"}) {
        const double read = c.Ns(std::string("ReadLptPad") + which + "Button/counting_port");
        const double alone =
            c.Ns(std::string("counting_port_alone/") + (*which == '1' ? "1_access" : "3_accesses"));
        const std::string measure = std::string("ns per ReadLptPad") + which +
                                    "Button outside port accesses (counting port)";
        if (read < 0 || alone < 0) {
            Fail(measure, "benchmark did not run");
            continue;
        }
        // The driver's own work: the same calls into the counting layer,
        // made without the driver, are taken off.
        const double own = read - alone;
        Add({measure, Fmt(2, own), Fmt(2, read) + " in all, " + Fmt(2, alone) + " port calls",
             Fmt(2, own / read), "<= 5 ns", !s.smoke, own <= 5.0});
    }
    const double in = c.Ns("SimInByte/demo");
    const double out = c.Ns("SimOutByte/demo");
    if (in < 0 || out < 0) {
        Fail("simulated port access", "benchmark did not run");
        return;
    }
    Add({"ns per SimInByte, no trace", Fmt(2, in), "", "", "<= 20 ns", !s.smoke, in <= 20});
    Add({"ns per SimOutByte, no trace", Fmt(2, out), "", "", "<= 20 ns", !s.smoke, out <= 20});
    if (passes_per_s > 0) {
        // A four-button pass makes two reads and one write.
        const double pass_ns = 1e9 / passes_per_s;
        Add({"simulated accesses' share of a live-test pass", Fmt(1, 2 * in + out) + " ns",
             Fmt(0, pass_ns) + " ns pass", Fmt(3, (2 * in + out) / pass_ns), "", false, true});
    }
}

// Median passes per CPU-second of the program and of the reference loop
// over alternating rounds, and the median of the rounds' ratios.
struct Rates {
    double program = 0, reference = 0, ratio = 0;
};

bool MeasureRates(const Settings& s, const std::string& machine, Sink sink, Rates* out,
                  std::string* error)
{
    std::vector<double> prog, ref, ratio;
    for (int i = 0; i < s.rounds; ++i) {
        // Short rounds in the order program, reference, reference, program,
        // so that a change in the machine's load falls on both sides of a
        // ratio alike.
        Outcome p, r;
        if (i % 2 == 0) {
            p = PassesPerSecond(Program(machine), sink, s.window);
            r = PassesPerSecond(ReferenceLoop(), sink, s.window);
        } else {
            r = PassesPerSecond(ReferenceLoop(), sink, s.window);
            p = PassesPerSecond(Program(machine), sink, s.window);
        }
        if (!p.ok || !r.ok) {
            *error = !p.ok ? p.error : r.error;
            return false;
        }
        prog.push_back(p.value);
        ref.push_back(r.value);
        ratio.push_back(p.value / r.value);
    }
    *out = {Collector::Median(prog), Collector::Median(ref), Collector::Median(ratio)};
    return true;
}

double LiveRows(const Settings& s)
{
    const std::string counted = WriteCountedMachine();
    double null_rate = -1;
    for (Sink sink : {Sink::kNull, Sink::kFile, Sink::kPty}) {
        const std::string measure =
            std::string("live-test passes per CPU-second, output on ") + SinkName(sink);
        Rates r;
        std::string error;
        if (!MeasureRates(s, counted, sink, &r, &error)) {
            Fail(measure, error);
            continue;
        }
        if (sink == Sink::kNull)
            null_rate = r.program;
        Add({measure, Fmt(0, r.program), Fmt(0, r.reference), Fmt(3, r.ratio),
             ">= 0.9 of reference", !s.smoke, r.ratio >= 0.9});
    }
    unlink(counted.c_str());

    const std::string measure = "  the same on the demo machine (clock read per key test)";
    Rates r;
    std::string error;
    if (!MeasureRates(s, "demo", Sink::kNull, &r, &error))
        Fail(measure, error);
    else
        Add({measure, Fmt(0, r.program), Fmt(0, r.reference), Fmt(3, r.ratio), "", false, true});
    return null_rate;
}

void StartupRows(const Settings& s)
{
    std::vector<double> prog, ref;
    long prog_rss = 0, ref_rss = 0;
    for (int i = 0; i < s.startups; ++i) {
        const Outcome p = StartupMs(Program("demo"));
        const Outcome r = StartupMs(ReferenceLoop());
        if (!p.ok || !r.ok) {
            Fail("start-up", !p.ok ? p.error : r.error);
            return;
        }
        prog.push_back(p.value);
        ref.push_back(r.value);
        prog_rss = std::max(prog_rss, p.max_rss_kib);
        ref_rss = std::max(ref_rss, r.max_rss_kib);
    }
    const double pm = Collector::Median(prog), rm = Collector::Median(ref);
    Add({"ms from start to first status line, demo, terminal", Fmt(2, pm), Fmt(2, rm),
         Fmt(2, pm / rm), "", false, true});
    Add({"peak resident memory, KiB (ru_maxrss)", std::to_string(prog_rss), std::to_string(ref_rss),
         Fmt(2, static_cast<double>(prog_rss) / ref_rss), "", false, true});
}

} // namespace

int main(int argc, char** argv)
{
    Settings s;
    std::vector<char*> args{argv[0]};
    // Five repetitions unless the command line says otherwise; the table
    // takes the median.
    static char reps[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.push_back(reps);
    args.push_back(aggregates);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            s.smoke = true;
        else
            args.push_back(argv[i]);
    }
    if (s.smoke) {
        s.rounds = 1;
        s.window = std::chrono::milliseconds(30);
        s.samples = 200;
        s.startups = 2;
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data()))
        return 2;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    AccessRows(s);
    const double rate = LiveRows(s);
    MicroRows(collector, s, rate);
    StartupRows(s);
    PrintTable();
    if (s.smoke)
        std::printf("\n(smoke run: times are not held to their bounds)\n");
    std::printf("\n%s\n",
                g_failed ? "FAILED: a bound was missed or a measurement failed" : "all bounds met");
    return g_failed ? 1 : 0;
}
