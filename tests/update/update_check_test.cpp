/*
 * Tests the single-thread update check through a recording window and a fake download. The tests
 * cover which URL is fetched, the box text and caption, and which version files and captions lead
 * to an offer. The caption here carries version 2312, so a version file offers an update exactly
 * when its last "BREVEL=" key with digits reads something other than "2312". TextOfBytes is tested
 * for its byte-to-character mapping and its line-end handling.
 */
#include "update/update_check.h"

#include <gtest/gtest.h>

#include "base/path_text.h"
#include "box_recording_window.h"
#include "control/site.h"
#include "fake_download.h"
#include "update/text_file.h"

namespace {

const std::wstring kCaption = std::wstring(L"Brevel Free 2312 - ") + kSiteName;

struct CheckOutcome {
    std::vector<BoxRecordingWindow::Box> boxes;
    std::vector<std::wstring> openedUrls;
    std::vector<std::wstring> downloads;
};

// Cancel is the default answer, so no page is opened unless a test asks for OK.
CheckOutcome RunCheck(std::optional<std::string> body, const std::wstring& caption = kCaption,
                      BoxResult answer = BoxResult::Cancel) {
    BoxRecordingWindow window(caption);
    window.answer = answer;
    FakeDownload download(std::move(body));
    OnUpdateCheck(window, download);
    return {window.boxes, window.openedUrls, download.urls};
}

bool Offered(const std::string& body) {
    SCOPED_TRACE("version file: " + body);
    const CheckOutcome outcome = RunCheck(body);
    // Guards against more than one box, which the plain size test would report as not offered.
    EXPECT_LE(outcome.boxes.size(), 1u);
    return outcome.boxes.size() == 1;
}

}  // namespace

TEST(UpdateCheck, AsksForTheVersionFileAndOffersTheDownloadPage) {
    const CheckOutcome outcome = RunCheck("BREVEL=2401", kCaption, BoxResult::Ok);
    ASSERT_EQ(outcome.downloads, std::vector<std::wstring>{L"https://" + std::wstring(kSiteName) +
                                                           L"/brevel-latest-version"});
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].text,
              L"A new version of Brevel is available. Click OK to open the download page.");
    EXPECT_EQ(outcome.boxes[0].caption, L"Update");
    EXPECT_EQ(outcome.boxes[0].style, BoxStyle::OkCancel | BoxStyle::IconInformation);
    EXPECT_EQ(outcome.openedUrls,
              std::vector<std::wstring>{L"https://" + std::wstring(kSiteName) + L"/brevel"});
}

TEST(UpdateCheck, CancelOpensNothing) {
    const CheckOutcome outcome = RunCheck("BREVEL=2401", kCaption, BoxResult::Cancel);
    EXPECT_EQ(outcome.boxes.size(), 1u);
    EXPECT_TRUE(outcome.openedUrls.empty());
}

TEST(UpdateCheck, AnyDifferentVersionAsks) {
    EXPECT_TRUE(Offered("BREVEL=2311"));   // older
    // Versions are compared as text, so "02312" differs from "2312" and still offers.
    EXPECT_TRUE(Offered("BREVEL=02312"));  // zero-padded
    EXPECT_TRUE(Offered("BREVEL=23120"));  // every digit counts
    EXPECT_TRUE(Offered("BREVEL=231"));
}

TEST(UpdateCheck, EqualVersionOrNoUsableKeyIsSilent) {
    EXPECT_FALSE(Offered("BREVEL=2312"));
    EXPECT_FALSE(Offered("BREVEL=2312\r\n"));
    // The capture takes 2312 and the trailing ".*" swallows "abc", so the versions are equal.
    EXPECT_FALSE(Offered("BREVEL=2312abc"));  // the digits end at the letter
    EXPECT_FALSE(Offered("BREVEL="));
    // The key must be directly followed by a digit and is case-sensitive, so these never match.
    EXPECT_FALSE(Offered("BREVEL= 2401"));
    EXPECT_FALSE(Offered("brevel=2401"));
    EXPECT_FALSE(Offered("Brevel=2401"));
    EXPECT_FALSE(Offered("BREVEL:2401"));
    EXPECT_FALSE(Offered(""));
}

TEST(UpdateCheck, TheLastKeyWithDigitsCounts) {
    EXPECT_FALSE(Offered("BREVEL=2401\nBREVEL=2312\n"));
    EXPECT_TRUE(Offered("BREVEL=2312\nBREVEL=2401\n"));
    // A later key without digits is passed over.
    EXPECT_TRUE(Offered("BREVEL=2401\nBREVEL=x\n"));
    // Only the first line has an uppercase key with digits, giving 2312, equal to the running
    // version.
    EXPECT_FALSE(Offered("BREVEL=2312\nBREVEL=\nbrevel=2401"));
}

TEST(UpdateCheck, KeyIsFoundAnywhereInAManyLineText) {
    EXPECT_TRUE(Offered("<html>\r\n<body>\r\n<p>BREVEL=2401</p>\r\n</body></html>\r\n"));
    // Nothing anchors the key to a line start, so "NOTBREVEL=" matches too.
    EXPECT_TRUE(Offered("NOTBREVEL=2401"));
    // Bytes that are not ASCII, and a NUL, before the key.
    EXPECT_TRUE(
        Offered("Gr\xC3\xB6\xC3\x9F"
                "e \xFF\x80\n" +
                std::string(1, '\0') + "BREVEL=2401"));
}

TEST(UpdateCheck, LargeTextsAreMatchedOrEndSilently) {
    // 1048565 filler bytes plus the 11-byte key make exactly 1024 * 1024 bytes, with the key last.
    std::string keyAtEnd(1024 * 1024 - 11, 'x');
    keyAtEnd += "BREVEL=2401";
    EXPECT_TRUE(Offered(keyAtEnd));
    std::string keyAtStart = "BREVEL=2401\n" + std::string(1024 * 1024, '\n');
    EXPECT_TRUE(Offered(keyAtStart));
    std::string keysWithoutDigits;
    while (keysWithoutDigits.size() < 1024 * 1024) {
        keysWithoutDigits += "BREVEL=\n";
    }
    // With no key carrying digits the check must end without a box, whether the match simply fails
    // or the matcher gives up.
    EXPECT_FALSE(Offered(keysWithoutDigits));
}

TEST(UpdateCheck, RunningVersionComesFromTheCaption) {
    // The caption's 2401 equals the file's 2401, so there is no box; anything after the digits is
    // ignored.
    EXPECT_TRUE(RunCheck("BREVEL=2401", L"Brevel Free 2401 - elsewhere").boxes.empty());
    EXPECT_EQ(RunCheck("BREVEL=2312", L"Brevel Free 2401").boxes.size(), 1u);
    EXPECT_EQ(RunningVersion(L"Brevel Free 2312 - " + std::wstring(kSiteName)), L"2312");
    // "." crosses line breaks, so a version on a later line is found, and leading zeros are kept.
    EXPECT_EQ(RunningVersion(L"x\nBrevel Free 0042\n"), L"0042");
}

TEST(UpdateCheck, CaptionWithoutVersionDownloadsNothing) {
    // Each caption lacks "Brevel Free " followed directly by a digit (a letter, a second space,
    // lower case or no version), so the download is never even asked for.
    for (const std::wstring caption :
         {L"Brevel", L"Brevel Free", L"Brevel Free - site", L"Brevel Free x2312",
          L"Brevel Free  2312", L"brevel free 2312", L"Brevel 2312", L""}) {
        SCOPED_TRACE(WideToUtf8(caption));
        const CheckOutcome outcome = RunCheck("BREVEL=2401", caption);
        EXPECT_TRUE(outcome.downloads.empty());
        EXPECT_TRUE(outcome.boxes.empty());
    }
}

TEST(UpdateCheck, FailedDownloadIsSilent) {
    // An empty optional makes the fake fail; the URL is still requested once.
    const CheckOutcome outcome = RunCheck(std::nullopt);
    EXPECT_EQ(outcome.downloads.size(), 1u);
    EXPECT_TRUE(outcome.boxes.empty());
}

TEST(TextOfBytes, EveryByteBecomesTheCharacterOfItsValue) {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes.push_back(static_cast<char>(value));
    }
    const std::wstring text = TextOfBytes(bytes);
    ASSERT_EQ(text.size(), 256u);
    for (int value = 0; value < 256; ++value) {
        // Bytes from 128 to 255 must come out as 128 to 255, not as negative values.
        EXPECT_EQ(static_cast<int>(text[value]), value);
    }
}

TEST(TextOfBytes, CrLfBecomesLfAndALoneCrStays) {
    // "\r\r\n" keeps its first CR and drops the second, and a CR at the very end stays because no
    // LF follows it.
    EXPECT_EQ(TextOfBytes("a\r\nb\rc\r\r\nd\r"), L"a\nb\rc\r\nd\r");
    EXPECT_EQ(TextOfBytes(""), L"");
}
