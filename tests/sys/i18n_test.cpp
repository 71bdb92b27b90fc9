// The message catalogue: file format, value cutting, language choice and
// switching, against catalogues in a scratch system root.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "../support/temp_root.h"
#include "host/host.h"
#include "runtime/lx.h"
#include "sys/i18n.h"

namespace {

// The fixture loads nothing itself: a test first writes its files with lang() or put(), then calls
// i18n::init(), which reads what is there at that moment.
class Catalogue : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tr_.make("i18n-roots"));
        root_ = tr_.dir();
        // The passwd lines below give anna this uid, so her locale file is the one that language
        // detection looks for.
        host::set_machine_uid(1000);
    }
    void put(const std::string& path, const std::string& content) {
        std::string full = root_ + path;
        // Starts at 1 so that the leading slash does not yield an empty path. Each parent is made
        // in turn, outermost first; mkdir's result is ignored because most of the parents exist
        // already.
        for (std::size_t i = 1; i < full.size(); ++i)
            if (full[i] == '/') ::mkdir(full.substr(0, i).c_str(), 0755);
        // The stream is a temporary, closed at the end of the statement, so the content is on disk
        // before a test reads it.
        std::ofstream(full, std::ios::binary) << content;
    }
    void lang(const std::string& code, const std::string& content) {
        put("/usr/share/locale/" + code + "/messages", content);
    }
    testsupport::TempRoot tr_;
    // put() writes under this path, not under the runtime's root. A test that makes another
    // TempRoot must move it along, as LanguageChoiceOrder does.
    std::string root_;
};

TEST_F(Catalogue, LineFormat) {
    lang("en", std::string("# comment=1\n") +
                   "  qs.na = n/a\n"
                   "qs.sp=  n/a\n"
                   "noequals\n"
                   " = empty key\n"
                   "\n"
                   "esc=a\\tb\\\\n\n"
                   "tail=x\\\n"
                   "other=\\q\r\n"
                   "dup=1\n"
                   "dup=2\n" +
                   std::string(47, 'k') + "=ok\n" + std::string(48, 'l') + "=skipped\n" + "last=no newline");
    // The eight are qs.na, qs.sp, esc, tail, other, dup (counted once), the 47-letter key and
    // last. The comment, the line without an equals sign, the empty key, the blank line and the
    // 48-letter key add nothing.
    EXPECT_EQ(8, i18n::init());
    EXPECT_STREQ("n/a", i18n::tr("qs.na"));
    // One space after the equals sign is dropped and the rest belongs to the value: two in the
    // file leave one here.
    EXPECT_STREQ(" n/a", i18n::tr("qs.sp"));
    EXPECT_STREQ("a\tb\\n", i18n::tr("esc")); // backslash-backslash, then a plain n
    EXPECT_STREQ("x\\", i18n::tr("tail"));
    // An unknown escape keeps its backslash, and only the newline ends a line, so the carriage
    // return stays in the value.
    EXPECT_STREQ("\\q\r", i18n::tr("other"));
    EXPECT_STREQ("2", i18n::tr("dup"));
    EXPECT_STREQ("ok", i18n::tr(std::string(47, 'k').c_str()));
    EXPECT_STREQ("no newline", i18n::tr("last"));
    EXPECT_EQ(i18n::NONE, i18n::find("# comment", 9));
    const char* missing = "not.there";
    // Compares pointers, not text: an unknown key comes back as the caller's own pointer.
    EXPECT_EQ(missing, i18n::tr(missing));
    EXPECT_EQ(0xaf63dc4c8601ec8cull, i18n::fnv1a64("a", 1)); // the published FNV-1a 64 of "a"
    EXPECT_EQ(0xcbf29ce484222325ull, i18n::fnv1a64("", 0));
}

// A value of 191 bytes stays whole, while a longer one keeps at most 190, and fewer if the cut
// would split a character. In "three" the euro sign takes bytes 190 to 192, so the value ends at
// 189.
TEST_F(Catalogue, LongValuesAreCutOnACharacterBoundary) {
    std::string two = std::string(190, 'b') + "\xC3\xA9" + "zz";       // 191st byte starts a character
    std::string three = std::string(189, 'c') + "\xE2\x82\xAC" + "zz"; // the cut falls inside it
    std::string exact = std::string(191, 'd');
    std::string escaped = std::string(190, 'e') + "\\n"; // an escape as the 191st byte, nothing after
    lang("en", "ascii=" + std::string(200, 'a') + "\ntwo=" + two + "\nthree=" + three + "\nexact=" + exact +
                   "\nescaped=" + escaped + "\n");
    ASSERT_EQ(5, i18n::init());
    EXPECT_EQ(std::string(190, 'a'), i18n::tr("ascii"));
    EXPECT_EQ(std::string(190, 'b'), i18n::tr("two"));
    EXPECT_EQ(std::string(189, 'c'), i18n::tr("three"));
    EXPECT_EQ(exact, i18n::tr("exact"));
    // The limit counts decoded bytes: 192 in the file become 191 once the escape is one newline,
    // so nothing is cut.
    EXPECT_EQ(std::string(190, 'e') + "\n", i18n::tr("escaped"));
}

TEST_F(Catalogue, TableHoldsAtMost1024Keys) {
    std::string s;
    for (int i = 0; i < 1030; ++i)
        s += "k" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
    lang("en", s);
    EXPECT_EQ(1024, i18n::init());
    // Keys k0 to k1023 fill the table. The six after them are dropped, so k1024 is answered with
    // its own name.
    EXPECT_STREQ("v1023", i18n::tr("k1023"));
    EXPECT_STREQ("k1024", i18n::tr("k1024"));
}

TEST_F(Catalogue, MissingEnglishLeavesKeys) {
    EXPECT_EQ(0, i18n::init());
    EXPECT_STREQ("a.b", i18n::tr("a.b"));
    EXPECT_FALSE(i18n::load_language("de"));
    EXPECT_EQ(0, i18n::reload_if_changed());
}

TEST_F(Catalogue, SwitchingKeepsEnglishForMissingKeys) {
    lang("en", "a=A\nb=B\n");
    lang("fr", "a=Afr\nb=Bfr\nonly.fr=x\n");
    lang("de", "a=Ade\n");
    ASSERT_EQ(2, i18n::init());
    // This pointer is held across the switches below: each load rewrites the value in place, so it
    // reads "Bfr" under French. German lacks the key, and loading it must bring back "B" rather
    // than leave the French text.
    const char* b = i18n::tr("b"); // value slots stay where they are
    ASSERT_TRUE(i18n::load_language("de"));
    EXPECT_STREQ("Ade", i18n::tr("a"));
    EXPECT_STREQ("B", i18n::tr("b"));
    ASSERT_TRUE(i18n::load_language("fr"));
    EXPECT_STREQ("Bfr", b);
    ASSERT_TRUE(i18n::load_language("de"));
    EXPECT_STREQ("B", b);
    const char* key = "only.fr";
    ASSERT_TRUE(i18n::load_language("fr"));
    EXPECT_EQ(key, i18n::tr(key)); // the English catalogue fixes the keys
    EXPECT_STREQ("fr", i18n::current_lang());

    // A missing catalogue: the code is taken, the values are English.
    EXPECT_FALSE(i18n::load_language("it"));
    EXPECT_STREQ("it", i18n::current_lang());
    EXPECT_STREQ("A", i18n::tr("a"));
}

TEST_F(Catalogue, CodesThatCouldNameAnotherDirectoryAreRefused) {
    lang("en", "a=A\n");
    // Lies where "../evil" would lead from /usr/share/locale, so a code let through would show up
    // as "pwned".
    put("/usr/share/evil/messages", "a=pwned\n");
    ASSERT_EQ(1, i18n::init());
    // A refused code leaves the current language as it was, unlike a well-formed code without a
    // catalogue, which is taken. Eight letters are one too many.
    for (const char* code : {"../evil", "en/..", "", "DE", "de_DE", "abcdefgh", "d.e"}) {
        EXPECT_FALSE(i18n::load_language(code)) << code;
        EXPECT_STREQ("en", i18n::current_lang()) << code;
    }
    EXPECT_STREQ("A", i18n::tr("a"));
    char path[64];
    EXPECT_FALSE(i18n::catalogue_path("../evil", path, sizeof path));
    ASSERT_TRUE(i18n::catalogue_path("de", path, sizeof path));
    EXPECT_STREQ("/usr/share/locale/de/messages", path);
}

struct Choice {
    const char* passwd;
    const char* user_file; // written to /users/anna/config/locale when set
    const char* locale_conf;
    const char* lang;
    // 1 when the user's own file decided, 2 for /etc/locale.conf, 0 when neither gave a usable
    // code and "en" is the default.
    std::int64_t source;
};

TEST_F(Catalogue, LanguageChoiceOrder) {
    const char* pw = "root:x:0:0::/:/bin/sh\nanna:x:1000:1000::/users/anna:/bin/sh\n";
    // The user's file goes before locale.conf, but an ill-formed code such as "DE" passes the
    // choice on. The key must be exactly "lang" in lower case, with blanks allowed around it, and
    // "de_DE.UTF-8" is cut at the underscore to "de".
    const Choice cases[] = {
        {pw, "de\n", "lang=fr\n", "de", 1},
        {pw, "DE\n", "lang=fr\n", "fr", 2},
        {pw, "abcdefghij", nullptr, "abcdefg", 1},
        {pw, nullptr, "# lang = fr\nlang=de_DE.UTF-8\n", "de", 2},
        {pw, nullptr, "language=fr\n  \tlang \t= \tit\n", "it", 2},
        {pw, nullptr, "lang\nlang=fr\n", "fr", 2},
        {pw, nullptr, "lang=\nlang=fr\n", "en", 0}, // the first "lang =" line decides
        {pw, nullptr, "LANG=fr\n", "en", 0},
        {pw, nullptr, "lang=../../etc\n", "en", 0},
        {pw, nullptr, nullptr, "en", 0},
        {"root:x:0:0\nbob:x:1001:1001\n", "de\n", "lang=fr\n", "fr", 2}, // no passwd line for uid 1000
        {"../anna:x:1000:1\n", "de\n", nullptr, "en", 0},                // a name that leaves /users
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(i);
        testsupport::TempRoot tr; // one root per case, removed with it
        ASSERT_TRUE(tr.make("i18n-roots"));
        // Sends put() to this case's root, so that no file of an earlier case can decide this one.
        root_ = tr.dir();
        put("/etc/passwd", c.passwd);
        if (c.user_file) put("/users/anna/config/locale", c.user_file);
        if (c.locale_conf) put("/etc/locale.conf", c.locale_conf);
        put("/users/config/locale", "xx\n"); // where "../anna" would lead
        // Room for seven letters and the NUL, which is why "abcdefghij" comes back as "abcdefg".
        char code[8];
        EXPECT_EQ(c.source, i18n::detect_language(code));
        EXPECT_STREQ(c.lang, code);
        ++i;
    }
}

TEST_F(Catalogue, InitReportsTheSourceOnlyWhenTheLanguageLoaded) {
    lang("en", "a=A\n");
    lang("de", "a=Ade\n");
    put("/etc/passwd", "anna:x:1000:1000\n");
    put("/etc/locale.conf", "lang=sv\n"); // no Swedish catalogue
    ASSERT_EQ(1, i18n::init());
    // The code "sv" was chosen from locale.conf, but with no catalogue loaded for it the source
    // stays 0 and the values stay English.
    EXPECT_EQ(0, i18n::language_source());
    EXPECT_STREQ("sv", i18n::current_lang());
    EXPECT_STREQ("A", i18n::tr("a"));

    EXPECT_EQ(0, i18n::reload_if_changed()); // unchanged code
    // The reload returns 0 because the code is the same, yet it has looked for the language again
    // and now reports where "sv" came from.
    EXPECT_EQ(2, i18n::language_source());
    // The user's file now outranks locale.conf, so the next reload sees a new code and loads it.
    put("/users/anna/config/locale", "de");
    EXPECT_EQ(1, i18n::reload_if_changed());
    EXPECT_EQ(1, i18n::language_source());
    EXPECT_STREQ("Ade", i18n::tr("a"));
    EXPECT_EQ(0, i18n::reload_if_changed());
}

TEST_F(Catalogue, PasswdNames) {
    put("/etc/passwd",
        "root:x:0:0\nbad-line\n" + std::string(40, 'n') + ":x:7:7\nshort:x:7:7\nanna:x:1000:1\n");
    // Holds 39 letters and the NUL, one letter less than the 40-letter name of uid 7 needs; the
    // search then goes on to the next line with that uid.
    char name[40];
    EXPECT_TRUE(i18n::passwd_user_name(0, name, sizeof name));
    EXPECT_STREQ("root", name);
    EXPECT_TRUE(i18n::passwd_user_name(7, name, sizeof name)); // the over-long name is passed over
    EXPECT_STREQ("short", name);
    EXPECT_FALSE(i18n::passwd_user_name(99, name, sizeof name));
    char path[64];
    // The name becomes one folder in the path, so a name that could climb or add a level is
    // refused.
    EXPECT_FALSE(i18n::user_locale_path("..", path, sizeof path));
    EXPECT_FALSE(i18n::user_locale_path("a/b", path, sizeof path));
    ASSERT_TRUE(i18n::user_locale_path("anna", path, sizeof path));
    EXPECT_STREQ("/users/anna/config/locale", path);
}

// Runs on the root that TASKBAR_ROOT names instead of a scratch one, and fails if the variable is
// not set. Source 2 shows that "en" was read from that root's locale.conf and is not the default.
TEST(DemoRoot, EnglishCatalogueAndLanguage) {
    const char* env = std::getenv("TASKBAR_ROOT");
    ASSERT_NE(nullptr, env);
    lx::set_root(env);
    EXPECT_GE(i18n::init(), 2);
    EXPECT_STREQ("en", i18n::current_lang());
    EXPECT_EQ(2, i18n::language_source());
    EXPECT_STREQ("Start", i18n::tr("taskbar.start"));
    EXPECT_STREQ("Taskbar", i18n::tr("taskbar.title"));
}

} // namespace
