#include "tests/support/expected_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "texts/version.h"

namespace {

std::vector<Placeholder> All(const std::vector<Placeholder>& more)
{
    std::vector<Placeholder> all{{"@VERSION@", LPTPAD_VERSION}};
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The text's lines without their ends; a last line without one is a line
// too.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

bool IsComment(const std::string& line)
{
    return !line.empty() && line[0] == '#';
}

// The rewriting of the file is the one the DOSBox and QEMU runners use, so
// that every expected file keeps its placeholders by the same rule.
void Refresh(const std::string& path, const std::string& seen, const std::vector<Placeholder>& all)
{
    const std::string seen_path = TempPath("refresh.seen");
    // In the file's notation: a lone carriage return as "<CR>".
    std::ofstream(seen_path, std::ios::binary) << Replaced(seen, "\r", "<CR>");
    // A missing file stood for no text; the refresh starts it.
    std::ofstream(path, std::ios::app).close();
    std::vector<std::string> args{
        "-c", ". \"$0\" && refresh_expected \"$@\"", LPTPAD_REFRESH_SCRIPT, path, seen_path, "0"};
    for (const Placeholder& p : all) {
        args.push_back(p.name);
        args.push_back(p.value);
    }
    const ProgramRun run = RunProgramAt("/bin/bash", args, {});
    std::remove(seen_path.c_str());
    std::cout << run.out;
    EXPECT_EQ(run.exit_code, 0) << "the refresh of " << path << " failed: " << run.err;
}

} // namespace

bool RefreshWanted()
{
    const char* wanted = std::getenv("LPTPAD_REFRESH_EXPECTED");
    return wanted && std::strcmp(wanted, "1") == 0;
}

std::string ExpectedText(const std::string& path, const std::vector<Placeholder>& more)
{
    const std::vector<Placeholder> all = All(more);
    std::string text;
    for (std::string line : Split(ReadFile(path))) {
        if (IsComment(line))
            continue;
        for (const Placeholder& p : all)
            line = Replaced(line, p.name, p.value);
        text += Replaced(line, "<CR>", "\r") + "\n";
    }
    return text;
}

bool ExpectMatchesFile(const std::string& seen, const std::string& path,
                       const std::vector<Placeholder>& more)
{
    const std::string want = ExpectedText(path, more);
    if (seen == want)
        return true;
    EXPECT_EQ(seen, want) << "the run's text, then the text of " << path;
    if (!RefreshWanted())
        return false;

    Refresh(path, seen, All(more));
    return false;
}
