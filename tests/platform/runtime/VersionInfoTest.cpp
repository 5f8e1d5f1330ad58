/*
 * Checks queries over a program's version information, using a test program that carries such a
 * block. The usual path is getFileVersionInfoSize for the size, getFileVersionInfo to fill a
 * buffer, then verQueryValue to resolve a backslash path to a pointer and a length. That length
 * counts UTF-16 units for strings, terminator included, and bytes for the translations and the
 * fixed part. Later tests take files without a block, a block cut short, and one built at compile
 * time.
 */
#include "platform/runtime/VersionInfo.h"
#include "platform/runtime/VersionBlock.h"

#include <QCoreApplication>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <vector>

namespace {

const QString kProgram = QStringLiteral(WX_VERSIONED_PROGRAM);

// Reads the whole block, or returns an empty buffer when the size is 0. The handle starts at 1 so
// that the check for 0 proves the call wrote it. EXPECT is used because ASSERT cannot leave a
// function that returns a value.
std::vector<unsigned char> readVersionInfo(const QString& path) {
    std::uint32_t handle = 1;
    const std::uint32_t size = platform::getFileVersionInfoSize(path, &handle);
    EXPECT_EQ(handle, 0u);
    std::vector<unsigned char> buffer(size);
    EXPECT_TRUE(size > 0 && platform::getFileVersionInfo(path, handle, size, buffer.data()));
    return buffer;
}

// The text that a query returns, taken by the length it reports (which counts the terminator).
QString queryString(const void* block, const QString& subBlock, std::uint32_t* reported = nullptr) {
    void* value = nullptr;
    std::uint32_t length = 0;
    if (!platform::verQueryValue(block, subBlock, &value, &length))
        return QStringLiteral("<none>");
    if (reported)
        *reported = length;
    const auto* text = static_cast<const char16_t*>(value);
    EXPECT_EQ(text[length - 1], u'\0');
    return QString::fromUtf16(text, length - 1);
}

TEST(VersionInfo, ReadsStringsOfTheTableThatTheFirstTranslationNames) {
    const auto block = readVersionInfo(kProgram);
    ASSERT_FALSE(block.empty());

    void* value = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(
        platform::verQueryValue(block.data(), QStringLiteral("\\VarFileInfo\\Translation"), &value, &length));
    ASSERT_EQ(length, 8u);
    // Two entries of 4 bytes make the 8. The low half of the first is 0x0409 and the high half
    // 0x04E4; joined in that order they form the table name 040904E4 used below.
    std::uint32_t first = 0;
    std::memcpy(&first, value, 4);
    EXPECT_EQ(first & 0xFFFF, 0x0409u);
    EXPECT_EQ(first >> 16, 0x04E4u);

    std::uint32_t reported = 0;
    EXPECT_EQ(
        queryString(block.data(), QStringLiteral("\\StringFileInfo\\040904E4\\FileDescription"), &reported),
        QStringLiteral("PROGRAMA DE PRUEBA"));
    EXPECT_EQ(reported, 19u);
    EXPECT_EQ(queryString(block.data(), QStringLiteral("\\StringFileInfo\\0C0A04E4\\FileDescription")),
              QStringLiteral("PROGRAMA DE PRUEBA EN ESPAÑOL"));
    // Names in the path match without regard to case.
    EXPECT_EQ(queryString(block.data(), QStringLiteral("\\stringfileinfo\\040904e4\\companyname")),
              QStringLiteral("Nómina Ejemplo"));
}

TEST(VersionInfo, LongValuesComeBackWhole) {
    const auto block = readVersionInfo(kProgram);
    std::uint32_t reported = 0;
    const QString comments =
        queryString(block.data(), QStringLiteral("\\StringFileInfo\\040904E4\\Comments"), &reported);
    EXPECT_EQ(reported, 301u);
    EXPECT_EQ(comments, QStringLiteral("0123456789").repeated(30));
}

TEST(VersionInfo, MissingValuesAreReportedAsMissing) {
    const auto block = readVersionInfo(kProgram);
    // Besides absent names, the list has a table name of only four digits and a path that stops at
    // the table without naming a string.
    for (const char* subBlock :
         {"\\StringFileInfo\\040904E4\\ProductName", "\\StringFileInfo\\041604E4\\FileDescription",
          "\\StringFileInfo\\0409\\FileDescription", "\\StringFileInfo\\040904E4", "\\VarFileInfo\\Other",
          "\\Nothing"}) {
        // Both start with values that a failed query must overwrite, or the checks below would
        // prove nothing.
        void* value = &value;
        std::uint32_t length = 7;
        EXPECT_FALSE(platform::verQueryValue(block.data(), QString::fromUtf8(subBlock), &value, &length))
            << subBlock;
        EXPECT_EQ(value, nullptr);
        EXPECT_EQ(length, 0u);
    }
}

TEST(VersionInfo, FixedInformationStartsWithItsSignature) {
    const auto block = readVersionInfo(kProgram);
    void* value = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(platform::verQueryValue(block.data(), QStringLiteral("\\"), &value, &length));
    ASSERT_EQ(length, 52u);
    // The first 4 of the 13 words in 52 bytes. The last two of them pack the file version in
    // 16-bit halves: 0x00010002 and 0x00030004 read 1.2.3.4.
    std::uint32_t words[4] = {};
    std::memcpy(words, value, sizeof words);
    EXPECT_EQ(words[0], platform::kFixedFileInfoSignature);
    EXPECT_EQ(words[2], 0x00010002u);
    EXPECT_EQ(words[3], 0x00030004u);
}

TEST(VersionInfo, FilesWithoutABlockHaveSizeZero) {
    QTemporaryFile text;
    ASSERT_TRUE(text.open());
    text.write("not an executable at all, only some text to be read");
    // Closing writes out the buffered text; the file stays on disk until the object is destroyed.
    text.close();
    for (const QString& path :
         {QCoreApplication::applicationFilePath(), text.fileName(), QStringLiteral("/no/such/file")}) {
        std::uint32_t handle = 1;
        EXPECT_EQ(platform::getFileVersionInfoSize(path, &handle), 0u) << path.toStdString();
        EXPECT_EQ(handle, 0u);
        unsigned char buffer[64] = {};
        EXPECT_FALSE(platform::getFileVersionInfo(path, 0, sizeof buffer, buffer));
    }
}

TEST(VersionInfo, ABlockCutShortNeverLetsAQueryReadPastIt) {
    const std::uint32_t size = platform::getFileVersionInfoSize(kProgram, nullptr);
    // Enough for the header, fixed part, translations and the first entries, not for the long value.
    const std::uint32_t cut = size - 200;
    std::vector<unsigned char> buffer(cut);
    ASSERT_TRUE(platform::getFileVersionInfo(kProgram, 0, cut, buffer.data()));
    EXPECT_EQ(queryString(buffer.data(), QStringLiteral("\\StringFileInfo\\040904E4\\FileDescription")),
              QStringLiteral("PROGRAMA DE PRUEBA"));
    // A value that does not fit whole in the buffer counts as missing and is not returned
    // shortened.
    EXPECT_EQ(queryString(buffer.data(), QStringLiteral("\\StringFileInfo\\040904E4\\Comments")),
              QStringLiteral("<none>"));
    unsigned char tiny[8] = {};
    EXPECT_FALSE(platform::getFileVersionInfo(kProgram, 0, sizeof tiny, tiny));
}

TEST(VersionInfo, ABlockWithoutTranslationsAnswersNoTranslationTable) {
    // Static and constexpr because the block's size is a template argument computed from
    // versionSpec, so the whole specification must be known at compile time.
    static constexpr platform::VersionString strings[] = {{u"FileDescription", u"X"}};
    static constexpr platform::VersionStringTable tables[] = {{0x0409, 0x04E4, strings}};
    static constexpr platform::VersionSpec versionSpec{{}, tables, std::nullopt};
    static constexpr auto block =
        platform::buildVersionBlock<platform::versionBlockSize(versionSpec)>(versionSpec);
    void* value = nullptr;
    std::uint32_t length = 0;
    EXPECT_FALSE(
        platform::verQueryValue(block.data(), QStringLiteral("\\VarFileInfo\\Translation"), &value, &length));
    // The specification's last member is empty, so the path of the fixed part finds nothing
    // either; strings are still found by their table name.
    EXPECT_FALSE(platform::verQueryValue(block.data(), QStringLiteral("\\"), &value, &length));
    EXPECT_EQ(queryString(block.data(), QStringLiteral("\\StringFileInfo\\040904E4\\FileDescription")),
              QStringLiteral("X"));
}

} // namespace
