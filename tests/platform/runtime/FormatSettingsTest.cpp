/*
 * Checks the conversions between text and integers, dates, times and floating-point numbers. Dates
 * and floats follow the one object that formatSettings() returns by reference, so a test changes
 * its fields in place and later conversions use them. The fixture copies that object before each
 * test and puts it back afterwards; the expected texts rely on its initial day/month/year order
 * and decimal comma. The strTo functions report bad text by throwing ConversionError, tryStrToDate
 * by returning false.
 */
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/Errors.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

// Restores the process-wide settings that a test changes.
class FormatSettingsTest : public ::testing::Test {
protected:
    void TearDown() override { formatSettings() = saved_; }

private:
    FormatSettings saved_ = formatSettings();
};

TEST(StrToInt, AcceptsWhatTheRuntimeAccepts) {
    // Hexadecimal text may fill all 32 bits and is then read as signed, so $FFFFFFFF gives -1. The
    // lowest value is written as -2147483647 - 1 because 2147483648 does not fit an int.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"800", 800},
        {"-12", -12},
        {"+7", 7},
        {"  42", 42},
        {"$1F", 31},
        {"0x1f", 31},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"007", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strToInt(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(StrToInt, RejectsEverythingElseWithTheRuntimeMessage) {
    // Blanks are accepted in front but not behind: "  42" passes above, "800 " fails here.
    // $100000000 needs a 33rd bit, and Arabic-Indic digits are refused.
    for (const char* text : {"x", "", " ", "8 00", "800 ", "12a", "$", "0x", "--1", "2147483648",
                             "-2147483649", "$100000000", "1.5", "١٢"}) {
        try {
            strToInt(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted " << text;
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.message(),
                      u'\'' + QString::fromUtf8(text) + QStringLiteral("' no es un valor entero válido"));
        }
    }
}

TEST_F(FormatSettingsTest, DatesFollowTheShortFormatsOrderAndSeparator) {
    EXPECT_EQ(strToDate(QStringLiteral("5/3/2024")), QDate(2024, 3, 5));
    EXPECT_EQ(strToDate(QStringLiteral("05/03/2024")), QDate(2024, 3, 5));
    EXPECT_EQ(strToDate(QStringLiteral("29/02/2024")), QDate(2024, 2, 29));

    formatSettings().shortDateFormat = QStringLiteral("yyyy-MM-dd");
    formatSettings().dateSeparator = u'-';
    // Reading takes a month or day without its leading zero; writing pads both, as MM and dd ask.
    EXPECT_EQ(strToDate(QStringLiteral("2024-3-5")), QDate(2024, 3, 5));
    EXPECT_EQ(dateToStr(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
}

TEST_F(FormatSettingsTest, TwoDigitYearsFallInTheCenturyWindow) {
    const int year = QDate::currentDate().year();
    // The window covers the 100 years from threshold on. With a current year of 2024 and a window
    // of 50, threshold is 1974: "74" gives 1974, and "73", from (1974 + 99) % 100, gives 2073.
    const int threshold = year - formatSettings().twoDigitYearCenturyWindow;
    QDate date;
    ASSERT_TRUE(tryStrToDate(QStringLiteral("1/1/%1").arg(threshold % 100, 2, 10, QChar(u'0')), date));
    EXPECT_EQ(date.year(), threshold);
    ASSERT_TRUE(tryStrToDate(QStringLiteral("1/1/%1").arg((threshold + 99) % 100, 2, 10, QChar(u'0')), date));
    EXPECT_EQ(date.year(), threshold + 99);
}

TEST_F(FormatSettingsTest, RejectsDatesThatAreNotDates) {
    for (const char* text : {"31/02/2024", "1/13/2024", "1/1/202", "1/1/20245", "123/1/2024", "1-1-2024",
                             "1/1", "a/1/2024", "", "1/1/2024/1"}) {
        QDate date;
        EXPECT_FALSE(tryStrToDate(QString::fromUtf8(text), date)) << text;
    }
    EXPECT_THROW(strToDate(QStringLiteral("x")), ConversionError);
}

TEST_F(FormatSettingsTest, DateTimesReadAndShowTheTimeUnlessItIsMidnight) {
    EXPECT_EQ(strToDateTime(QStringLiteral("05/03/2024 14:07:09")),
              QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(strToDateTime(QStringLiteral("05/03/2024 8:05")), QDateTime(QDate(2024, 3, 5), QTime(8, 5)));
    EXPECT_EQ(strToDateTime(QStringLiteral("05/03/2024")), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_THROW(strToDateTime(QStringLiteral("05/03/2024 25:00")), ConversionError);
    EXPECT_EQ(dateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))),
              QStringLiteral("05/03/2024 14:07:09"));
    // Midnight is left out, and text without a time reads back as midnight, so the value survives
    // the round trip.
    EXPECT_EQ(dateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), QStringLiteral("05/03/2024"));
}

TEST_F(FormatSettingsTest, FloatsUseTheDecimalSeparator) {
    EXPECT_EQ(floatToStr(1500.0), QStringLiteral("1500"));
    EXPECT_EQ(floatToStr(-2.5), QStringLiteral("-2,5"));
    EXPECT_EQ(floatToStr(0.1), QStringLiteral("0,1"));
    EXPECT_EQ(floatToStr(1.5e20), QStringLiteral("1,5E20"));
    EXPECT_DOUBLE_EQ(strToFloat(QStringLiteral("-2,5")), -2.5);
    EXPECT_DOUBLE_EQ(strToFloat(QStringLiteral(" 3 ")), 3.0);
    EXPECT_DOUBLE_EQ(strToFloat(QStringLiteral("1,5E3")), 1500.0);
    // The thousands dot that groupedInt writes is not accepted here: "1.000,5" throws and is not
    // read as 1000.5.
    for (const char* text : {"2.5", "1.000,5", "", ",", "1E", "abc", "1,5x"})
        EXPECT_THROW(strToFloat(QString::fromUtf8(text)), ConversionError) << text;

    // Counts a clerk reads, grouped in thousands.
    const struct {
        qint64 value;
        const char* text;
    } counts[] = {{0, "0"}, {999, "999"}, {1000, "1.000"}, {-12345, "-12.345"}, {1234567, "1.234.567"}};
    for (const auto& c : counts)
        EXPECT_EQ(groupedInt(c.value), QString::fromUtf8(c.text));

    formatSettings().decimalSeparator = u'.';
    EXPECT_EQ(floatToStr(-2.5), QStringLiteral("-2.5"));
    // The same text threw above, while the separator was a comma.
    EXPECT_DOUBLE_EQ(strToFloat(QStringLiteral("2.5")), 2.5);
}

} // namespace
