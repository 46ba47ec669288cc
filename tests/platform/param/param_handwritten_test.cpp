// Store files written or edited by hand: the store reads every file that iniparser,
// the reference reader, reads, with the values that iniparser reads, and keeps them
// all when it saves the file again.

#include "output_capture.h"
#include "param_test_support.h"

#include "rk_param.h"

#include <iniparser.h>

#include <map>
#include <ostream>
#include <string>

namespace {

using Entries = std::map<std::string, std::string>;

// `name` also becomes the instantiated test's name, so it may hold only the characters gtest
// allows in a test name.
struct HandWritten {
    const char *name;
    std::string text;
    Entries entries; // what iniparser reads from it
};

// Readable in failure messages.
[[maybe_unused]] void PrintTo(const HandWritten &file, std::ostream *os)
{
    *os << file.name;
}

// Every entry of the file at `path` as iniparser reads it; section headings left out.
Entries iniparser_reading(const std::string &path)
{
    // Builds the reference against which each table entry and each saved file is compared.
    Entries entries;
    dictionary *ini = iniparser_load(path.c_str());
    // A failed load gives a one-entry map with a key no file produces, so the comparison fails
    // with a readable message instead of crashing.
    if (ini == nullptr)
        return {{"<iniparser>", "cannot read the file"}};
    // Slots with a null key or a null value are skipped.
    for (ssize_t i = 0; i < ini->size; ++i)
        if (ini->key[i] != nullptr && ini->val[i] != nullptr)
            entries[ini->key[i]] = ini->val[i];
    iniparser_freedict(ini);
    return entries;
}

// 600 characters, more than the 511 the case's name mentions.
const std::string kLongNote(600, 'n');

// Expected keys are lower case with "section:key"; a key before any section reads as ":key", and a
// key set twice keeps its last value.
const HandWritten kFiles[] = {
    {"AsTheStoreWritesIt",
     "[isp.0.adjustment]\ncontrast = \"40\"\nhue = \"60\"\n\n[isp]\nscenario = \"normal\"\n",
     {{"isp.0.adjustment:contrast", "40"},
      {"isp.0.adjustment:hue", "60"},
      {"isp:scenario", "normal"}}},
    {"PlainValuesAndComments",
     "; camera settings\n[isp.0.adjustment]\ncontrast = 40 ; manual\n# hue\nhue = 60\n",
     {{"isp.0.adjustment:contrast", "40"}, {"isp.0.adjustment:hue", "60"}}},
    {"WindowsLineEndsAndCapitals",
     "[ISP.0.Adjustment]\r\nContrast = 40\r\nHue = \"60\"\r\n",
     {{"isp.0.adjustment:contrast", "40"}, {"isp.0.adjustment:hue", "60"}}},
    {"IndentedWithAnEmptyValueAndAKeySetTwice",
     "\n  [isp.0.adjustment]  \n\tcontrast = 10\n\n  contrast = 40\nhue =\nscene = 'day'\n",
     {{"isp.0.adjustment:contrast", "40"},
      {"isp.0.adjustment:hue", ""},
      {"isp.0.adjustment:scene", "day"}}},
    {"ACommentAfterAQuotedValue",
     "[isp.0.adjustment]\ncontrast = \"40\" ; set by installer\nhue = \"60\"\n",
     {{"isp.0.adjustment:contrast", "40"}, {"isp.0.adjustment:hue", "60"}}},
    {"NoLineEndAfterTheLastLine",
     "[isp.0.adjustment]\ncontrast = 40\nhue = 60",
     {{"isp.0.adjustment:contrast", "40"}, {"isp.0.adjustment:hue", "60"}}},
    {"AKeyBeforeTheFirstSection",
     "version = 3\n[isp.0.adjustment]\ncontrast = 40\n",
     {{":version", "3"}, {"isp.0.adjustment:contrast", "40"}}},
    {"AValueLongerThan511Characters",
     "[isp]\nnote = " + kLongNote + "\n[isp.0.adjustment]\ncontrast = 40\n",
     {{"isp:note", kLongNote}, {"isp.0.adjustment:contrast", "40"}}},
    {"ASemicolonRightAfterAQuotedValue",
     "[isp.0.adjustment]\ncontrast = \"40\";\nhue = '60';\n",
     {{"isp.0.adjustment:contrast", "40"}, {"isp.0.adjustment:hue", "60"}}},
    {"ABlankInsideAKey",
     "[isp.0.adjustment]\nred gain = 1.5\ncontrast = 40\n",
     {{"isp.0.adjustment:red gain", "1.5"}, {"isp.0.adjustment:contrast", "40"}}},
    {"ABlankInsideASectionName",
     "[isp.0 white balance]\nmode = auto\n[isp.0.adjustment]\ncontrast = 40\n",
     {{"isp.0 white balance:mode", "auto"}, {"isp.0.adjustment:contrast", "40"}}},
    {"AValueWithBothKindsOfQuote",
     "[isp]\nnote = say \"hi\", it's set\n[isp.0.adjustment]\ncontrast = 40\n",
     {{"isp:note", "say \"hi\", it's set"}, {"isp.0.adjustment:contrast", "40"}}},
    {"AnApostropheInAKey",
     "[isp]\noperator's choice = day\n[isp.0.adjustment]\ncontrast = 40\n",
     {{"isp:operator's choice", "day"}, {"isp.0.adjustment:contrast", "40"}}},
    {"BracketsInAKey",
     "[isp.0.adjustment]\nbrightness[0] = 50\ncontrast = 40\n",
     {{"isp.0.adjustment:brightness[0]", "50"}, {"isp.0.adjustment:contrast", "40"}}},
};

// Combines the store fixture, with its file helpers, with the parameter table.
class ParamHandWritten : public ParamStoreTest, public ::testing::WithParamInterface<HandWritten> {
  protected:
    // Every entry of the table, through the store's interface.
    void expect_store_holds(const Entries &entries)
    {
        // An ASSERT failure here leaves only this helper, and the failure message names the entry
        // through SCOPED_TRACE.
        for (const auto &entry : entries) {
            SCOPED_TRACE(entry.first);
            const char *got = rk_param_get_string(entry.first.c_str(), nullptr);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got, entry.second);
        }
    }
};

TEST_P(ParamHandWritten, ReadsWhatIniparserReadsAndKeepsItAtTheFirstSave)
{
    const HandWritten &file = GetParam();
    write_file(file.text);
    // The table is checked against iniparser before the store reads the file, so a mistake in the
    // table shows up here and not as a fault of the store.
    ASSERT_EQ(iniparser_reading(file_path()), file.entries);
    use_file();
    // Reading a hand-written file must produce nothing on stderr; only damaged files are reported.
    EXPECT_EQ(capture_output([&] { expect_store_holds(file.entries); }, Captured::err).err, "");

    // Setting a new key forces a save of the whole file, hand-written entries included.
    ASSERT_EQ(rk_param_set_int("trial:saved", 1), 0);
    use_file();
    expect_store_holds(file.entries);
    // The saved file is still one that iniparser reads whole (a text that needs the
    // escaped form reads there as that form).
    Entries saved = iniparser_reading(file_path());
    // The extra entry is "trial:saved"; a count that differs means entries were lost or split.
    EXPECT_EQ(saved.size(), file.entries.size() + 1) << read_file();
    for (const auto &entry : file.entries)
        EXPECT_EQ(saved.count(entry.first), 1u) << entry.first;
}

INSTANTIATE_TEST_SUITE_P(Files, ParamHandWritten, ::testing::ValuesIn(kFiles),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

} // namespace
