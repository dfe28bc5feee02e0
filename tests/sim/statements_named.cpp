// The parser's table of statements against the two places that spell the
// statements out for someone else: the manual page, for a user, and the
// fuzzer's dictionary, without which the fuzzer seldom reaches a statement
// it has not been told of.  Nothing else compares them.
//
// statements_named MANUAL DICTIONARY
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "sim/scenario.h"

namespace {

bool ReadLines(const char* path, std::vector<std::string>* lines)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "statements_named: cannot read %s\n", path);
        return false;
    }
    for (std::string line; std::getline(in, line);)
        lines->push_back(line);
    return true;
}

bool AnyLine(const std::vector<std::string>& lines,
             bool (*match)(const std::string&, const std::string&), const std::string& what)
{
    for (const std::string& line : lines) {
        if (match(line, what))
            return true;
    }
    return false;
}

// A statement's entry in the manual's list of statements: ".It Ic lpt Ar N ADDR".
bool ListsVerb(const std::string& line, const std::string& verb)
{
    const std::string head = ".It Ic " + verb;
    return line.compare(0, head.size(), head) == 0 &&
           (line.size() == head.size() || line[head.size()] == ' ');
}

// The usage text in the manual's list of errors, alone or before a comma.
bool ListsUsage(const std::string& line, const std::string& usage)
{
    const std::string shown = ".Sy expected " + usage;
    return line == shown || line == shown + " ,";
}

bool DictionaryWord(const std::string& line, const std::string& verb)
{
    return line == "\"" + verb + "\"";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: statements_named MANUAL DICTIONARY\n");
        return 2;
    }
    std::vector<std::string> manual, dictionary;
    if (!ReadLines(argv[1], &manual) || !ReadLines(argv[2], &dictionary))
        return 1;
    int missing = 0;
    const std::vector<ScenarioStatement> statements = ScenarioStatements();
    for (const ScenarioStatement& s : statements) {
        const std::string verb(s.verb);
        const std::string usage(s.usage);
        if (!AnyLine(manual, ListsVerb, verb)) {
            std::printf("%s lists no statement '%s' (.It Ic %s ...)\n", argv[1], verb.c_str(),
                        verb.c_str());
            ++missing;
        }
        if (!AnyLine(manual, ListsUsage, usage)) {
            std::printf("%s lists no error 'expected %s'\n", argv[1], usage.c_str());
            ++missing;
        }
        if (!AnyLine(dictionary, DictionaryWord, verb)) {
            std::printf("%s has no word \"%s\"\n", argv[2], verb.c_str());
            ++missing;
        }
    }
    std::printf("%zu statements, %d not named\n", statements.size(), missing);
    return missing == 0 && !statements.empty() ? 0 : 1;
}
