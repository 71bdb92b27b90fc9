// The editor's tokenizer: per language, the tokens a line splits into.
#include <gtest/gtest.h>

#include <string>

#include "zel/app/editor_doc.h"
#include "zel/app/editor_syntax.h"

namespace {

using editor::u64;

// A line written as its tokens: "kind:text" pieces.
std::string tokens(u64 language, const std::string& s, u64 from = 0) {
    std::string out;
    const auto* t = reinterpret_cast<const std::uint8_t*>(s.data());
    for (u64 p = from; p < s.size();) {
        // Each call starts at the byte where the last token ended, so the pieces joined together
        // give back the line from the starting offset on.
        const u64 tok = editor::token_at(language, t, s.size(), p);
        const u64 n = editor::token_length(tok);
        // A length of 0 would leave p where it is and the loop would never end.
        if (n == 0) break;
        out += std::to_string(editor::token_kind(tok)) + ":" + s.substr(p, n) + "|";
        p += n;
    }
    return out;
}

TEST(EditorSyntax, LinesSplitIntoTokensByLanguage) {
    struct Case {
        u64 language;
        std::string line, want;
    };
    // Kinds in the wanted strings: 0 plain, 1 keyword, 2 string, 3 comment, 4 number. Languages 0,
    // 7 and 255 give the whole line as one plain token. In language 1 a number takes hex digits
    // even without 0x, so "123abc" is one token while "12g" splits into "12" and "g".
    const Case cases[] = {
        {0, "if x // y", "0:if x // y|"},
        {255, "\"s\" 12", "0:\"s\" 12|"},
        {7, "fn", "0:fn|"},
        {1, "let a = b // c \"d\"", "1:let|0: |0:a|0: |0:=|0: |0:b|0: |3:// c \"d\"|"},
        {1, "a / b # c", "0:a|0: |0:/|0: |0:b|0: |0:#|0: |0:c|"},
        {2, "echo a # b", "1:echo|0: |0:a|0: |3:# b|"},
        {2, "a // b", "0:a|0: |0:/|0:/|0: |0:b|"},
        {1, "\"a\\\"b\" c", "2:\"a\\\"b\"|0: |0:c|"},
        {1, "x = \"open", "0:x|0: |0:=|0: |2:\"open|"},
        {1, "'x'", "2:'x'|"},
        {2, "'x'", "2:'x'|"},
        {1, "\"q // x\"", "2:\"q // x\"|"},
        {1, "if(x)", "1:if|0:(|0:x|0:)|"},
        {1, "iff in int i", "0:iff|0: |1:in|0: |0:int|0: |0:i|"},
        {1, "0x1F 123abc 12g abc123", "4:0x1F|0: |4:123abc|0: |4:12|0:g|0: |0:abc123|"},
        {1, "\xC3\xA9if fn", "0:\xC3\xA9if|0: |1:fn|"},
        {2, "fi esac done", "1:fi|0: |1:esac|0: |1:done|"},
        {1, "not not_", "1:not|0: |0:not_|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, tokens(c.language, c.line)) << c.language << " " << c.line;
    // Read from the middle: a scrolled view starts inside a string.
    EXPECT_EQ("0:b|2:\" c|", tokens(1, "\"ab\" c", 2));
}

TEST(EditorSyntax, KeywordMatchTakesWholeEntriesOnly) {
    // The last argument is the word's length in bytes: with 1 only "i" is compared, which is no
    // whole entry.
    const std::uint8_t in[] = "in", empty[] = "";
    EXPECT_TRUE(editor::keyword_match("in", in, 2));
    EXPECT_TRUE(editor::keyword_match("for in", in, 2));
    EXPECT_FALSE(editor::keyword_match("int", in, 2));
    EXPECT_FALSE(editor::keyword_match("in", in, 1));
    EXPECT_FALSE(editor::keyword_match("in", empty, 0));
    EXPECT_FALSE(editor::keyword_match(nullptr, in, 2));
    EXPECT_EQ(nullptr, editor::keyword_list(3));
}

TEST(EditorSyntax, TokensOfADocumentLineFollowItsLanguage) {
    editor::set_text(editor::VIEW_DOC, "x\nreturn 1", 10);
    // A token is packed as length * 256 + kind. With no language set, all 8 bytes of "return 1"
    // are one plain token.
    EXPECT_EQ(8u * 256 + editor::T_PLAIN, editor::next_token(editor::VIEW_DOC, 1, 0));
    editor::doc_set(editor::VIEW_DOC, editor::W_LANGUAGE, 1);
    EXPECT_EQ(6u * 256 + editor::T_KEYWORD, editor::next_token(editor::VIEW_DOC, 1, 0));
    EXPECT_EQ(1u * 256 + editor::T_NUMBER, editor::next_token(editor::VIEW_DOC, 1, 7));
    // Column 8 is the end of the line, where the result is 0 as it is for a missing line.
    EXPECT_EQ(0u, editor::next_token(editor::VIEW_DOC, 1, 8));
    EXPECT_EQ(0u, editor::next_token(editor::VIEW_DOC, 5, 0)); // no such line
    editor::reset();
}

TEST(EditorSyntax, MixEighthsWeighsEachChannel) {
    EXPECT_EQ(0x000000u, editor::mix_eighths(0x000000, 0xFFFFFF, 0));
    // The weight counts eighths of the second colour and the division rounds down: 255 * 6 / 8 =
    // 191, which is 0xBF.
    EXPECT_EQ(0xBFBFBFu, editor::mix_eighths(0x000000, 0xFFFFFF, 6));
    EXPECT_EQ(0x204060u, editor::mix_eighths(0xFF204060, 0x204060, 8));
    // Red is (54 + 48 * 6) / 8 = 42 (0x2A), green (54 + 112 * 6) / 8 = 90 (0x5A), blue (54 + 192 *
    // 6) / 8 = 150 (0x96).
    EXPECT_EQ(0x2A5A96u, editor::mix_eighths(0x1B1B1B, 0x3070C0, 6)); // (27 * 2 + c * 6) / 8
}

} // namespace
