// Values turned into text: every kind the layer reads, the array forms with
// unreadable elements, and the types it refuses.
#include <gtest/gtest.h>

#include <limits>

#include "disks/wmi/wmi_variant.h"

namespace {

using namespace Wmi;

// A default Variant, VT_VOID and a bare by-reference type all give empty text. Only Null gives the
// word NULL.
TEST(VariantToText, EmptyKindsAndNull) {
    EXPECT_EQ(VariantToText(Variant()), L"");
    EXPECT_EQ(VariantToText(Variant::OfType(kVtVoid)), L"");
    EXPECT_EQ(VariantToText(Variant::OfType(kVtByRef)), L"");
    EXPECT_EQ(VariantToText(Variant::Null()), L"NULL");
}

// Each integer width prints its full range in decimal, including the minimum values. A Ui1 prints
// as a number, unlike an I1.
TEST(VariantToText, Integers) {
    EXPECT_EQ(VariantToText(Variant::I2(-32768)), L"-32768");
    EXPECT_EQ(VariantToText(Variant::I4(std::numeric_limits<std::int32_t>::min())), L"-2147483648");
    EXPECT_EQ(VariantToText(Variant::Int(-7)), L"-7");
    EXPECT_EQ(VariantToText(Variant::I8(std::numeric_limits<std::int64_t>::min())),
              L"-9223372036854775808");
    EXPECT_EQ(VariantToText(Variant::Ui1(255)), L"255");  // a number, not a character
    EXPECT_EQ(VariantToText(Variant::Ui1(0)), L"0");
    EXPECT_EQ(VariantToText(Variant::Ui2(65535)), L"65535");
    EXPECT_EQ(VariantToText(Variant::Ui4(4294967295u)), L"4294967295");
    EXPECT_EQ(VariantToText(Variant::Uint(4000000000u)), L"4000000000");
    EXPECT_EQ(VariantToText(Variant::Ui8(std::numeric_limits<std::uint64_t>::max())),
              L"18446744073709551615");
}

// An I1 becomes one character whose code is the byte read as unsigned, so 0xE9 becomes U+00E9. A
// NUL byte stays as one character and does not end the text.
TEST(VariantToText, SignedByteIsOneCharacter) {
    EXPECT_EQ(VariantToText(Variant::I1('A')), L"A");
    EXPECT_EQ(VariantToText(Variant::I1(static_cast<char>(0xE9))), std::wstring(1, L'\u00E9'));
    EXPECT_EQ(VariantToText(Variant::I1('\0')), std::wstring(1, L'\0'));
}

// General notation with six significant digits switches to an exponent once the exponent reaches 6
// or drops below -4. So 123456 stays plain, 1234567 rounds to 1.23457e+06, and 0.00001 becomes
// 1e-05.
TEST(VariantToText, RealsAsGeneralNotation) {
    EXPECT_EQ(VariantToText(Variant::R8(0.5)), L"0.5");
    EXPECT_EQ(VariantToText(Variant::R8(3.0)), L"3");
    EXPECT_EQ(VariantToText(Variant::R8(123456.0)), L"123456");
    EXPECT_EQ(VariantToText(Variant::R8(1234567.0)), L"1.23457e+06");
    EXPECT_EQ(VariantToText(Variant::R8(0.0001)), L"0.0001");
    EXPECT_EQ(VariantToText(Variant::R8(0.00001)), L"1e-05");
    EXPECT_EQ(VariantToText(Variant::R8(-2.5e-10)), L"-2.5e-10");
    // Widened to double first: 0.1f is not 0.1, but six digits hide it.
    EXPECT_EQ(VariantToText(Variant::R4(0.1f)), L"0.1");
    // 16777216 has eight digits and rounds to 1.67772e+07.
    EXPECT_EQ(VariantToText(Variant::R4(16777216.0f)), L"1.67772e+07");
}

// With a global locale that groups by threes using '.', 1234567 would read 1.234.567 if the
// conversion used it. The previous locale is restored before the check, so later tests never see
// the grouping.
TEST(VariantToText, NoGroupingWhateverTheGlobalLocale) {
    struct Grouping : std::numpunct<wchar_t> {
        std::string do_grouping() const override { return "\3"; }
        wchar_t do_thousands_sep() const override { return L'.'; }
    };
    const std::locale previous = std::locale::global(std::locale(std::locale(), new Grouping));
    const std::wstring text = VariantToText(Variant::I4(1234567));
    std::locale::global(previous);
    EXPECT_EQ(text, L"1234567");
}

// A string stops at its first NUL, so "ab\0cd" gives "ab". A single string is neither quoted nor
// escaped, unlike an element of a string array.
TEST(VariantToText, StringsEndAtTheFirstNul) {
    EXPECT_EQ(VariantToText(Variant::Bstr(L"ACME Disk  ")), L"ACME Disk  ");
    EXPECT_EQ(VariantToText(Variant::Bstr(std::wstring(L"ab\0cd", 5))), L"ab");
    EXPECT_EQ(VariantToText(Variant::Bstr(L"")), L"");
    EXPECT_EQ(VariantToText(Variant::Bstr(L"say \"hi\"")), L"say \"hi\"");  // not escaped
}

// Only zero is false. Both -1 and 1 print as true.
TEST(VariantToText, BooleansAnyNonZeroIsTrue) {
    EXPECT_EQ(VariantToText(Variant::Bool(-1)), L"true");
    EXPECT_EQ(VariantToText(Variant::Bool(1)), L"true");
    EXPECT_EQ(VariantToText(Variant::Bool(0)), L"false");
}

// The value is a 96-bit integer made from high (top 32 bits) and low (64 bits), with scale digits
// after the point. So 12345 with scale 3 and the sign gives -12.345, 5 with scale 4 is padded to
// 0.0005, and 100 with scale 2 keeps its zeros as 1.00.
TEST(VariantToText, DecimalsAsPlainDecimalText) {
    EXPECT_EQ(VariantToText(Variant::Dec({})), L"0");
    EXPECT_EQ(VariantToText(Variant::Dec({.scale = 3, .negative = true, .low = 12345})),
              L"-12.345");
    EXPECT_EQ(VariantToText(Variant::Dec({.scale = 4, .low = 5})), L"0.0005");
    EXPECT_EQ(VariantToText(Variant::Dec({.scale = 2, .low = 100})), L"1.00");
    // The largest value: 2^96 - 1.
    EXPECT_EQ(VariantToText(Variant::Dec({.high = 0xFFFFFFFF, .low = ~0ULL})),
              L"79228162514264337593543950335");
}

// Elements are printed as unsigned 32-bit values, so -1 becomes 4294967295. An empty array prints
// as [].
TEST(VariantToText, IntegerArraysAsUnsignedList) {
    EXPECT_EQ(VariantToText(Variant::I4Array(SafeArray<std::int32_t>({1, -1, 0}))),
              L"[1,4294967295,0]");
    EXPECT_EQ(VariantToText(Variant::I4Array(SafeArray<std::int32_t>({7}, 5))), L"[7]");
    EXPECT_EQ(VariantToText(Variant::I4Array({})), L"[]");
}

// Each element is wrapped in quotes and its inner quotes are escaped with a backslash. An empty
// element becomes "".
TEST(VariantToText, StringArraysQuotedAndEscaped) {
    EXPECT_EQ(VariantToText(Variant::BstrArray({})), L"[]");
    EXPECT_EQ(VariantToText(Variant::BstrArray(SafeArray<std::wstring>({L"a\"b"}))),
              L"[\"a\\\"b\"]");
    EXPECT_EQ(VariantToText(Variant::BstrArray(SafeArray<std::wstring>({L"x", L"", L"y z"}))),
              L"[\"x\",\"\",\"y z\"]");
}

// An element that cannot be read prints nothing but keeps its comma, so positions still line up:
// 1, unreadable, 3, unreadable gives [1,,3,].
TEST(VariantToText, UnreadableElementsLeaveTheirSeparators) {
    SafeArray<std::int32_t> numbers({1});
    numbers.AppendUnreadable(kEOutOfMemory);
    numbers.Append(3);
    numbers.AppendUnreadable(kDispEBadIndex);
    EXPECT_EQ(VariantToText(Variant::I4Array(numbers)), L"[1,,3,]");

    SafeArray<std::wstring> strings;
    strings.AppendUnreadable(kEInvalidArg);
    strings.Append(L"b");
    EXPECT_EQ(VariantToText(Variant::BstrArray(strings)), L"[,\"b\"]");
}

// Besides the message, the exception's code must equal the type number that was refused.
void ExpectFailure(VarType type, const std::string& message) {
    try {
        VariantToText(Variant::OfType(type));
        ADD_FAILURE() << "no failure for type " << type;
    } catch (const WmiException& failure) {
        EXPECT_EQ(failure.message, message);
        EXPECT_EQ(failure.code, type);
    }
}

// Each of these type numbers fails with a message that ends in its own VT_ name.
TEST(VariantToText, NamedTypesNotYetSupported) {
    const std::pair<VarType, const char*> named[] = {
        {6, "VT_CY"},         {7, "VT_DATE"},     {9, "VT_DISPATCH"},     {10, "VT_ERROR"},
        {12, "VT_VARIANT"},   {13, "VT_UNKNOWN"}, {25, "VT_HRESULT"},     {26, "VT_PTR"},
        {27, "VT_SAFEARRAY"}, {28, "VT_CARRAY"},  {29, "VT_USERDEFINED"}, {30, "VT_LPSTR"},
        {31, "VT_LPWSTR"},    {36, "VT_RECORD"},  {37, "VT_INT_PTR"},     {38, "VT_UINT_PTR"},
    };
    for (const auto& [type, name] : named) {
        ExpectFailure(type, std::string("Data type not yet supported: ") + name);
    }
}

// Type numbers outside the readable kinds and the named list, both small and large, fail with the
// same generic message.
TEST(VariantToText, OtherTypesUnknown) {
    for (VarType type : {15, 39, 64, 65, 0x1003, 0x2000, 0x2011, 0x200C, 0x4003, 0x6003, 0xFFFF}) {
        ExpectFailure(type, "Unknown data type");
    }
}

// Only quotes get a backslash, and backslashes already present are not doubled. So a\"b becomes
// a\\"b, where the original backslash is followed by an escaped quote.
TEST(EscapeQuotes, EveryQuoteGetsABackslash) {
    EXPECT_EQ(EscapeQuotes(L""), L"");
    EXPECT_EQ(EscapeQuotes(L"plain"), L"plain");
    EXPECT_EQ(EscapeQuotes(L"\""), L"\\\"");
    EXPECT_EQ(EscapeQuotes(L"\"\"x\""), L"\\\"\\\"x\\\"");
    EXPECT_EQ(EscapeQuotes(L"a\\\"b"), L"a\\\\\"b");  // backslashes stay as they are
    EXPECT_EQ(EscapeQuotes(L"C:\\dir\\"), L"C:\\dir\\");
}

}  // namespace
