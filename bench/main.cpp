// Runs every lptpad benchmark in one go and prints one table: each figure,
// what it is compared with, the ratio and the bound.  Exits 1 when a bound
// is missed or a measurement fails.  With --smoke everything runs briefly
// and is held to no bound, since times from a debug or sanitizer build mean
// nothing: it fails only when a run does not end as it should.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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
    std::vector<std::array<std::string, 6>> t{
        {"measure", "figure", "reference", "ratio", "bound", "met"}};
    for (const Row& r : g_rows)
        t.push_back({r.measure, r.figure, r.reference, r.ratio, r.bound,
                     !r.checked ? ""
                     : r.met    ? "yes"
                                : "NO"});
    std::size_t w[6] = {};
    for (const auto& row : t)
        for (std::size_t i = 0; i < 6; ++i)
            w[i] = std::max(w[i], row[i].size());
    std::printf("\n");
    for (std::size_t k = 0; k < t.size(); ++k) {
        for (std::size_t i = 0; i < 6; ++i) {
            // Text to the left, figures to the right.
            const int width = static_cast<int>(w[i]) * (i == 0 || i >= 4 ? -1 : 1);
            std::printf("| %*s ", width, t[k][i].c_str());
        }
        std::printf("|\n");
        for (std::size_t i = 0; k == 0 && i < 6; ++i)
            std::printf("|%s%s", std::string(w[i] + 2, '-').c_str(), i == 5 ? "|\n" : "");
    }
}

struct Settings {
    bool smoke = false;
    int rounds = 9;
    int startups = 15;
    // About a quarter of a second of CPU for each run in release builds.
    long passes[3] = {200000, 2000000, 50000}; // indexed by Sink
};

// Rows that hold the driver's own work per sample and the simulated PC's
// cost per access; the live-test rows compare runs that include both.
void MicroRows(const Collector& c, const Settings& s)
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
    for (const char* which : {"SimInByte", "SimOutByte"}) {
        const double ns = c.Ns(std::string(which) + "/demo");
        const std::string measure = std::string("ns per ") + which + ", no trace";
        if (ns < 0)
            Fail(measure, "benchmark did not run");
        else
            Add({measure, Fmt(2, ns), "", "", "<= 20 ns", !s.smoke, ns <= 20});
    }
}

struct Tally {
    double startup_s[2] = {}; // median CPU time of a run with no pass, by Subject
    long max_rss_kib[2] = {};
};

bool Run(Subject who, Sink sink, long passes, Tally* t, double* cpu_s)
{
    const Usage u = RunPasses(who, sink, passes);
    if (!u.ok) {
        Fail(std::string("a run of ") + SubjectName(who), u.error);
        return false;
    }
    auto& rss = t->max_rss_kib[static_cast<int>(who)];
    rss = std::max(rss, u.max_rss_kib);
    *cpu_s = u.cpu_s;
    return true;
}

// Start-up and exit alone: runs with no live-test pass.  Their median is
// also what the live-test rows take off each run's CPU time.
bool StartupRow(const Settings& s, Tally* t)
{
    std::vector<double> cpu[2];
    for (int i = 0; i < s.startups; ++i) {
        for (Subject who : {Subject::kProgram, Subject::kReference}) {
            double c;
            if (!Run(who, Sink::kNull, 0, t, &c))
                return false;
            cpu[static_cast<int>(who)].push_back(c);
        }
    }
    for (int who = 0; who < 2; ++who)
        t->startup_s[who] = Collector::Median(cpu[who]);
    const double pm = t->startup_s[0] * 1e3, rm = t->startup_s[1] * 1e3;
    Add({"CPU ms of a run with no live-test pass (start-up and exit)", Fmt(2, pm), Fmt(2, rm),
         Fmt(2, pm / rm), "<= reference + 5 ms", !s.smoke, pm <= rm + 5});
    return true;
}

void LiveRows(const Settings& s, Tally* t)
{
    for (Sink sink : {Sink::kNull, Sink::kFile, Sink::kPty}) {
        const long n = s.passes[static_cast<int>(sink)];
        std::vector<double> rate[2], ratio;
        bool ran = true;
        for (int i = 0; i < s.rounds && ran; ++i) {
            // Rounds in the order program, reference, reference, program, so
            // that a change in the machine's load falls on both sides alike.
            double r[2] = {};
            for (int k = 0; k < 2 && ran; ++k) {
                const int who = (i + k) % 2;
                double cpu;
                ran = Run(static_cast<Subject>(who), sink, n, t, &cpu);
                r[who] = static_cast<double>(n) / (cpu - t->startup_s[who]);
            }
            for (int who = 0; ran && who < 2; ++who)
                rate[who].push_back(r[who]);
            if (ran)
                ratio.push_back(r[0] / r[1]);
        }
        if (!ran)
            continue;
        const double q = Collector::Median(ratio);
        Add({std::string("live-test passes per CPU-second, output on ") + SinkName(sink),
             Fmt(0, Collector::Median(rate[0])), Fmt(0, Collector::Median(rate[1])), Fmt(3, q),
             ">= 0.9 of reference", !s.smoke, q >= 0.9});
    }
}

void MemoryRow(const Settings& s, const Tally& t)
{
    const long p = t.max_rss_kib[0], r = t.max_rss_kib[1];
    if (p <= 0 || r <= 0)
        return; // the runs failed, and said so
    Add({"peak resident memory over every run, KiB (VmHWM)", std::to_string(p), std::to_string(r),
         Fmt(2, static_cast<double>(p) / static_cast<double>(r)), "<= reference + 4096 KiB",
         !s.smoke, p <= r + 4096});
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
        s.startups = 2;
        for (long& n : s.passes)
            n /= 100;
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data()))
        return 2;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    MicroRows(collector, s);
    Tally tally;
    if (StartupRow(s, &tally))
        LiveRows(s, &tally);
    MemoryRow(s, tally);
    PrintTable();
    if (s.smoke)
        std::printf("\n(smoke run: times are not held to their bounds)\n");
    std::printf("\n%s\n",
                g_failed ? "FAILED: a bound was missed or a measurement failed" : "all bounds met");
    return g_failed ? 1 : 0;
}
