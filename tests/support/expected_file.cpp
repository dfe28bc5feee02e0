#include "tests/support/expected_file.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include <gtest/gtest.h>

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

bool Read(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool IsComment(const std::string& line)
{
    return !line.empty() && line[0] == '#';
}

// A line of the file against a line of the run, both in the file's
// notation.
bool Fits(std::string want, const std::string& got, const std::vector<Placeholder>& all)
{
    for (const Placeholder& p : all)
        want = Replaced(want, p.name, p.value);
    return want == got;
}

std::string Named(std::string line, const std::vector<Placeholder>& all)
{
    for (const Placeholder& p : all)
        line = Replaced(line, p.value, p.name);
    return line;
}

} // namespace

bool RefreshWanted()
{
    const char* wanted = std::getenv("LPTPAD_REFRESH_EXPECTED");
    return wanted && std::strcmp(wanted, "1") == 0;
}

std::string ExpectedText(const std::string& path, const std::vector<Placeholder>& more)
{
    std::string file;
    if (!Read(path, &file))
        return "";
    const std::vector<Placeholder> all = All(more);
    std::string text;
    for (std::string line : Split(file)) {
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

    const std::vector<Placeholder> all = All(more);
    std::vector<std::string> got;
    for (const std::string& line : Split(seen))
        got.push_back(Replaced(line, "\r", "<CR>"));
    std::string old;
    Read(path, &old);
    std::string fresh;
    std::size_t i = 0;
    for (const std::string& line : Split(old)) {
        if (IsComment(line))
            fresh += line + "\n";
        else if (i < got.size()) {
            fresh += (Fits(line, got[i], all) ? line : Named(got[i], all)) + "\n";
            ++i;
        } else
            ++i;
    }
    for (; i < got.size(); ++i)
        fresh += Named(got[i], all) + "\n";
    if (fresh != old) {
        std::ofstream(path, std::ios::binary) << fresh;
        std::cout << "refreshed " << path << " from what this run saw\n";
    }
    return false;
}
