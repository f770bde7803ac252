// Metafile text as Windows draws it: the turn of rotated text under
// mirrored mappings, 8-bit text in national character sets, and symbol
// fonts, each pinned with a small WMF or EMF built record by record.
#include "platform/pictures/emf_parser.h"
#include "platform/pictures/emf_player.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/wmf_parser.h"
#include "platform/pictures/wmf_player.h"
#include "test_metafile_builder.h"

#include <QFontMetricsF>
#include <QtTest>

using namespace gb;
using gb::test::EmfBuilder;
using gb::test::WmfBuilder;

namespace {

enum : std::uint16_t {
    WmfSetBkMode = 0x0102,
    WmfSelectObject = 0x012D,
    WmfSetTextAlign = 0x012E,
    WmfSetWindowOrg = 0x020B,
    WmfSetWindowExt = 0x020C,
    WmfCreateFontIndirect = 0x02FB,
    WmfExtTextOut = 0x0A32,
};

enum : std::uint32_t {
    EmfSetWindowExtEx = 9,
    EmfSetWindowOrgEx = 10,
    EmfSetViewportExtEx = 11,
    EmfSetMapMode = 17,
    EmfSetBkMode = 18,
    EmfSetTextAlign = 22,
    EmfSelectObject = 37,
    EmfExtCreateFontIndirectW = 82,
    EmfExtTextOutA = 83,
    EmfExtTextOutW = 84,
};

constexpr int kBaseline = 24;

void append16(QByteArray& b, int v) {
    EmfBuilder::append16(b, std::uint16_t(v));
}

// A WMF font: height in logical units (negative: the em), escapement in
// tenths of a degree, a character set and a face name.
QByteArray wmfFont(int height, int escapement, int charset, const QByteArray& face) {
    QByteArray b;
    for (int v : {height, 0, escapement, escapement, 400})
        append16(b, v);
    b.append(char(0)).append(char(0)).append(char(0)).append(char(charset));
    b.append(QByteArray(4, '\0'));
    b.append(face).append('\0');
    return b;
}

// ExtTextOut at (x, y) with 8-bit text and, when given, one advance per byte.
QByteArray wmfExtTextOut(int x, int y, const QByteArray& text, const QList<int>& dx = {}) {
    QByteArray b;
    for (int v : {y, x, int(text.size()), 0})
        append16(b, v);
    b.append(text);
    if (text.size() % 2)
        b.append('\0');
    for (int d : dx)
        append16(b, d);
    return b;
}

QByteArray emfFont(int height, int escapement, int charset, const QString& face) {
    QByteArray b;
    for (std::uint32_t v : {1u, EmfBuilder::i(height), 0u, EmfBuilder::i(escapement), EmfBuilder::i(escapement), 400u})
        EmfBuilder::append32(b, v);
    b.append(char(0)).append(char(0)).append(char(0)).append(char(charset));
    b.append(QByteArray(4, '\0'));
    for (QChar c : face)
        EmfBuilder::append16(b, c.unicode());
    b.append(QByteArray(64 - 2 * face.size(), '\0'));
    return b;
}

// ExtTextOutA (8-bit `text`) or ExtTextOutW (`wide`) at (x, y) with
// optional advances per code.
QByteArray emfExtTextOut(int x, int y, const QByteArray& text, const QString& wide, const QList<int>& dx = {}) {
    const bool isWide = !wide.isEmpty();
    const int chars = int(isWide ? wide.size() : text.size());
    const int stringBytes = isWide ? 2 * chars : chars;
    const int offString = 76;
    const int offDx = dx.isEmpty() ? 0 : offString + (stringBytes + 3) / 4 * 4;
    QByteArray b;
    for (std::uint32_t v : {0u, 0u, 100u, 100u, 1u, 0u, 0u}) // bounds, graphics mode, scales
        EmfBuilder::append32(b, v);
    for (int v : {x, y, chars, offString, 0, 0, 0, 0, 0, offDx})
        EmfBuilder::append32(b, EmfBuilder::i(v));
    if (isWide) {
        for (QChar c : wide)
            EmfBuilder::append16(b, c.unicode());
    } else {
        b.append(text);
    }
    while (b.size() % 4)
        b.append('\0');
    for (int d : dx)
        EmfBuilder::append32(b, EmfBuilder::i(d));
    return b;
}

metafile::Bytes span(const QByteArray& bytes) {
    return metafile::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
}

// Plays a WMF whose window equals its 100 x 100 frame onto a recording canvas.
std::vector<metafile::TextItem> playWmfText(const WmfBuilder& b) {
    const QByteArray bytes = b.bytes();
    const Expected<metafile::WmfFile> file = metafile::parseWmf(span(bytes));
    if (!file.ok())
        return {};
    const auto frame = metafile::wmfFrame(*file, span(bytes));
    if (!frame)
        return {};
    test::RecordingCanvas canvas;
    metafile::Budget budget;
    metafile::playWmf(*file, span(bytes), *frame, canvas, QTransform(), budget);
    return canvas.texts;
}

std::vector<metafile::TextItem> playEmfText(const EmfBuilder& b) {
    const QByteArray bytes = b.bytes();
    const Expected<metafile::EmfFile> file = metafile::parseEmf(span(bytes));
    if (!file.ok())
        return {};
    test::RecordingCanvas canvas;
    metafile::Budget budget;
    metafile::playEmf(*file, span(bytes), canvas, QTransform(), budget);
    return canvas.texts;
}

// The box of the dark pixels of a rendered picture.
// One text record in a 20-unit font of `face` and `charset` at (10, 10),
// as a WMF ExtTextOut or, with `emf`, as the EMF record `emfText` (8-bit
// `bytes` or 16-bit `wide`), played; what it draws.
std::vector<metafile::TextItem> playOneText(bool emf, const QByteArray& face, int charset, std::uint32_t emfText,
                                            const QByteArray& bytes, const QString& wide, const QList<int>& dx) {
    if (emf) {
        EmfBuilder b;
        b.raw(EmfExtCreateFontIndirectW, emfFont(-20, 0, charset, QString::fromLatin1(face)));
        b.record(EmfSelectObject, {1});
        b.raw(emfText, emfExtTextOut(10, 10, bytes, wide, dx));
        return playEmfText(b);
    }
    WmfBuilder b;
    b.record(WmfSetWindowOrg, {0, 0}).record(WmfSetWindowExt, {100, 100});
    b.rawRecord(WmfCreateFontIndirect, wmfFont(-20, 0, charset, face)).record(WmfSelectObject, {0});
    b.rawRecord(WmfExtTextOut, wmfExtTextOut(10, 10, bytes, dx));
    return playWmfText(b);
}

QRect inkBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) > 128 && qGray(p) < 128)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

QList<double> advancesOf(const metafile::TextItem& item) {
    return QList<double>(item.advances.begin(), item.advances.end());
}

QString ucs4(std::initializer_list<char32_t> codes) {
    const std::vector<char32_t> v(codes);
    return QString::fromUcs4(v.data(), qsizetype(v.size()));
}

} // namespace

class TestMetafileText : public QObject {
    Q_OBJECT

private slots:
    void rotatedTextTurnsWithMirroredAxes_data();
    void rotatedTextTurnsWithMirroredAxes();
    void updatedPositionFollowsTheText_data();
    void updatedPositionFollowsTheText();
    void charsetTextIsDecoded_data();
    void charsetTextIsDecoded();
    void symbolFontsShowTheirCharacters_data();
    void symbolFontsShowTheirCharacters();
    void symbolBracePiecesJoin();
};

// A font's escapement turns counter-clockwise on the device, clockwise when
// the mapping mirrors one axis (but not both), so a chart's axis title at
// 270 degrees over a y axis pointing up reads upwards from its anchor.
void TestMetafileText::rotatedTextTurnsWithMirroredAxes_data() {
    QTest::addColumn<bool>("emf");
    QTest::addColumn<int>("xSign");
    QTest::addColumn<int>("ySign");
    QTest::addColumn<int>("escapement");
    QTest::addColumn<bool>("readsUp");
    QTest::newRow("wmf, y up, 270") << false << 1 << -1 << 2700 << true;
    QTest::newRow("wmf, y up, 90") << false << 1 << -1 << 900 << false;
    QTest::newRow("wmf, x left, 90") << false << -1 << 1 << 900 << false;
    QTest::newRow("wmf, both mirrored, 90") << false << -1 << -1 << 900 << true;
    QTest::newRow("wmf, plain, 90") << false << 1 << 1 << 900 << true;
    QTest::newRow("emf, y up, 270") << true << 1 << -1 << 2700 << true;
    QTest::newRow("emf, x left, 270") << true << -1 << 1 << 2700 << true;
    QTest::newRow("emf, both mirrored, 270") << true << -1 << -1 << 2700 << false;
}

void TestMetafileText::rotatedTextTurnsWithMirroredAxes() {
    QFETCH(bool, emf);
    QFETCH(int, xSign);
    QFETCH(int, ySign);
    QFETCH(int, escapement);
    QFETCH(bool, readsUp);
    // A 2000-unit square window over 200 x 200 pixels, mirrored as asked;
    // the text's anchor, logical (1000, 1000), lands at pixel (100, 100).
    const int orgX = xSign < 0 ? 2000 : 0, orgY = ySign < 0 ? 2000 : 0;
    const QByteArray text("HHHHH");
    QByteArray bytes;
    if (emf) {
        EmfBuilder b(5080, 5080);
        b.record(EmfSetMapMode, {8});
        b.record(EmfSetWindowOrgEx, {EmfBuilder::i(orgX), EmfBuilder::i(orgY)});
        b.record(EmfSetWindowExtEx, {EmfBuilder::i(2000 * xSign), EmfBuilder::i(2000 * ySign)});
        b.record(EmfSetViewportExtEx, {200, 200});
        b.record(EmfSetBkMode, {1}).record(EmfSetTextAlign, {kBaseline});
        b.raw(EmfExtCreateFontIndirectW, emfFont(-200, escapement, 0, QStringLiteral("Arial")));
        b.record(EmfSelectObject, {1});
        b.raw(EmfExtTextOutA, emfExtTextOut(1000, 1000, text, QString()));
        bytes = b.bytes();
    } else {
        WmfBuilder b;
        b.record(WmfSetWindowOrg, {orgY, orgX}).record(WmfSetWindowExt, {2000 * ySign, 2000 * xSign});
        b.record(WmfSetBkMode, {1}).record(WmfSetTextAlign, {kBaseline});
        b.rawRecord(WmfCreateFontIndirect, wmfFont(-200, escapement, 0, "Arial")).record(WmfSelectObject, {0});
        b.rawRecord(WmfExtTextOut, wmfExtTextOut(1000, 1000, text));
        bytes = b.bytes(true, 0, 0, 200, 200, 96);
    }
    const Expected<PicturePtr> picture = decodeMetafile(bytes);
    QVERIFY(picture.ok());
    const QImage image = (*picture)->render(QSize(200, 200)).convertToFormat(QImage::Format_ARGB32);
    const QRect ink = inkBox(image);
    QVERIFY(!ink.isEmpty());
    // The ink runs along a vertical line through the anchor, above or below it.
    QVERIFY2(ink.height() > 2 * ink.width(), qPrintable(QStringLiteral("ink %1 x %2").arg(ink.width()).arg(ink.height())));
    QVERIFY(ink.left() < 100 + 25 && ink.right() > 100 - 25);
    if (readsUp)
        QVERIFY2(ink.bottom() <= 102 && ink.top() < 40, qPrintable(QStringLiteral("ink from %1 to %2").arg(ink.top()).arg(ink.bottom())));
    else
        QVERIFY2(ink.top() >= 98 && ink.bottom() > 160, qPrintable(QStringLiteral("ink from %1 to %2").arg(ink.top()).arg(ink.bottom())));
}

// Text drawn from the current position moves it to the end of the text
// as seen on the device, also when the mapping runs x leftwards, so the
// next piece of text follows on instead of overlapping.
void TestMetafileText::updatedPositionFollowsTheText_data() {
    QTest::addColumn<int>("xSign");
    QTest::newRow("x rightwards") << 1;
    QTest::newRow("x leftwards") << -1;
}

void TestMetafileText::updatedPositionFollowsTheText() {
    QFETCH(int, xSign);
    constexpr int kUpdateCp = 1;
    WmfBuilder b;
    b.record(WmfSetWindowOrg, {0, xSign < 0 ? 100 : 0}).record(WmfSetWindowExt, {100, 100 * xSign});
    b.record(WmfSetTextAlign, {kBaseline | kUpdateCp});
    b.rawRecord(WmfCreateFontIndirect, wmfFont(-20, 0, 0, "Arial")).record(WmfSelectObject, {0});
    b.rawRecord(WmfExtTextOut, wmfExtTextOut(0, 0, "AB", {15, 15}));
    b.rawRecord(WmfExtTextOut, wmfExtTextOut(0, 0, "CD", {15, 15}));
    const std::vector<metafile::TextItem> texts = playWmfText(b);
    QCOMPARE(texts.size(), std::size_t(2));
    QCOMPARE(texts[1].origin.x(), texts[0].origin.x() + 30);
    QCOMPARE(texts[1].origin.y(), texts[0].origin.y());
}

// 8-bit text is decoded by its font's character set, double-byte sets
// included; a double-byte character takes the advances of both its bytes,
// so the characters after it stay in place, and bytes that do not decode
// show as replacement characters.
void TestMetafileText::charsetTextIsDecoded_data() {
    QTest::addColumn<bool>("emf");
    QTest::addColumn<int>("charset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QList<int>>("dx");
    QTest::addColumn<QList<double>>("advances");
    const QList<int> none;
    const QList<double> noAdvances;
    QTest::newRow("GB2312") << false << 134 << QByteArray("\xD6\xD0\xCE\xC4" "A") << QStringLiteral("中文A")
                            << QList<int>{10, 11, 12, 13, 14} << QList<double>{21, 25, 14};
    QTest::newRow("Shift-JIS with half-width kana") << false << 128 << QByteArray("\x93\xFA\xB1\x96\x7B")
                                                    << QStringLiteral("日ｱ本") << QList<int>{10, 10, 7, 10, 10}
                                                    << QList<double>{20, 7, 20};
    QTest::newRow("Big5") << false << 136 << QByteArray("\xA4\xA4\xA4\xE5") << QStringLiteral("中文") << none
                          << noAdvances;
    QTest::newRow("Hangul") << false << 129 << QByteArray("\xC7\xD1") << QStringLiteral("한") << none << noAdvances;
    QTest::newRow("Johab") << false << 130 << QByteArray("\xD0\x65") << QStringLiteral("한") << none << noAdvances;
    QTest::newRow("Cyrillic") << false << 204 << QByteArray("\xCC\xE8\xF0") << QStringLiteral("Мир") << none
                              << noAdvances;
    QTest::newRow("Greek") << false << 161 << QByteArray("\xD9\xEC") << QStringLiteral("Ωμ") << none << noAdvances;
    QTest::newRow("Turkish") << false << 162 << QByteArray("\xFE\xF0") << QStringLiteral("şğ") << none
                             << noAdvances;
    QTest::newRow("Hebrew") << false << 177 << QByteArray("\xF9\xEC\xE5\xED") << QStringLiteral("שלום") << none
                            << noAdvances;
    QTest::newRow("Arabic") << false << 178 << QByteArray("\xD3\xE1\xC7\xE3") << QStringLiteral("سلام") << none
                            << noAdvances;
    QTest::newRow("Baltic") << false << 186 << QByteArray("\xE0\xE8") << QStringLiteral("ąč") << none
                            << noAdvances;
    QTest::newRow("Central European") << false << 238 << QByteArray("\xB3\x9F") << QStringLiteral("łź") << none
                                      << noAdvances;
    // Each byte stands alone, the tone mark too, so each keeps its advance.
    QTest::newRow("Vietnamese") << false << 163 << QByteArray("Vi\xEA\xF2t") << QStringLiteral("Viê\u0323t")
                                << QList<int>{5, 6, 7, 8, 9} << QList<double>{5, 6, 7, 8, 9};
    QTest::newRow("Thai") << false << 222 << QByteArray("\xE4\xB7\xC2") << QStringLiteral("ไทย") << none
                          << noAdvances;
    QTest::newRow("OEM") << false << 255 << QByteArray("\xB0\xDB") << QStringLiteral("░█") << none << noAdvances;
    QTest::newRow("ANSI") << false << 0 << QByteArray("\x80\xE9") << QStringLiteral("€é") << none << noAdvances;
    QTest::newRow("lead byte at the end") << false << 128 << QByteArray("A\x82") << QStringLiteral("A\uFFFD")
                                          << QList<int>{8, 9} << QList<double>{8, 9};
    QTest::newRow("lead byte without trail") << false << 134 << QByteArray("\x81 B") << QStringLiteral("\uFFFD B")
                                             << QList<int>{4, 5, 6} << QList<double>{4, 5, 6};
    QTest::newRow("byte without a character") << false << 161 << QByteArray("\xAA" "a")
                                              << QStringLiteral("\uFFFDa") << none << noAdvances;
    QTest::newRow("EMF GB2312 with advances") << true << 134 << QByteArray("\xD6\xD0" "1\xCE\xC4")
                                              << QStringLiteral("中1文") << QList<int>{10, 11, 12, 13, 14}
                                              << QList<double>{21, 12, 27};
}

void TestMetafileText::charsetTextIsDecoded() {
    QFETCH(bool, emf);
    QFETCH(int, charset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QFETCH(QList<int>, dx);
    QFETCH(QList<double>, advances);
    const std::vector<metafile::TextItem> texts =
        playOneText(emf, "Arial", charset, EmfExtTextOutA, bytes, QString(), dx);
    QCOMPARE(texts.size(), std::size_t(1));
    QCOMPARE(texts[0].text, expected);
    QCOMPARE(advancesOf(texts[0]), advances);
}

// Symbol fonts show the Unicode characters their codes stand for, drawn
// with a face that has them; a character outside the basic plane keeps
// its code's advance and the characters after it stay in place.
void TestMetafileText::symbolFontsShowTheirCharacters_data() {
    QTest::addColumn<bool>("emf");
    QTest::addColumn<QByteArray>("face");
    QTest::addColumn<int>("charset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("wide");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QList<int>>("dx");
    QTest::addColumn<QList<double>>("advances");
    const QList<int> none;
    const QList<double> noAdvances;
    QTest::newRow("Symbol") << false << QByteArray("Symbol") << 2 << QByteArray("abg\xA3") << QString()
                            << QStringLiteral("αβγ≤") << none << noAdvances;
    QTest::newRow("Wingdings bullets and check") << false << QByteArray("Wingdings") << 2
                                                 << QByteArray("\x6C\x76\xFC") << QString()
                                                 << QStringLiteral("●❖✔") << none << noAdvances;
    QTest::newRow("Wingdings arrow beyond the basic plane")
        << false << QByteArray("Wingdings") << 2 << QByteArray("\xE8" "A") << QString()
        << ucs4({0x1F87A, 0x270C}) << QList<int>{10, 20} << QList<double>{10, 0, 20};
    QTest::newRow("Wingdings named in the ANSI set") << false << QByteArray("wingdings") << 0 << QByteArray("\x9F")
                                                     << QString() << QStringLiteral("•") << none << noAdvances;
    QTest::newRow("Wingdings 2 check boxes") << false << QByteArray("Wingdings 2") << 2 << QByteArray("RT")
                                             << QString() << QStringLiteral("☑☒") << none << noAdvances;
    QTest::newRow("Wingdings 3 arrows") << false << QByteArray("Wingdings 3") << 2 << QByteArray("!\"#$")
                                        << QString() << QStringLiteral("⭠⭢⭡⭣") << none << noAdvances;
    QTest::newRow("Webdings") << false << QByteArray("Webdings") << 2 << QByteArray("a") << QString()
                              << QStringLiteral("✔") << none << noAdvances;
    QTest::newRow("EMF Wingdings in the private-use range")
        << true << QByteArray("Wingdings") << 2 << QByteArray() << QStringLiteral("\uF0FC\uF0E8")
        << ucs4({0x2714, 0x1F87A}) << QList<int>{12, 14} << QList<double>{12, 14, 0};
}

void TestMetafileText::symbolFontsShowTheirCharacters() {
    QFETCH(bool, emf);
    QFETCH(QByteArray, face);
    QFETCH(int, charset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, wide);
    QFETCH(QString, expected);
    QFETCH(QList<int>, dx);
    QFETCH(QList<double>, advances);
    const std::vector<metafile::TextItem> texts = playOneText(emf, face, charset, EmfExtTextOutW, bytes, wide, dx);
    QCOMPARE(texts.size(), std::size_t(1));
    QCOMPARE(texts[0].text, expected);
    QCOMPARE(advancesOf(texts[0]), advances);
    const QFontMetricsF metrics(texts[0].font);
    for (char32_t code : expected.toUcs4())
        QVERIFY2(metrics.inFontUcs4(code), qPrintable(QStringLiteral("U+%1 not in %2")
                                                          .arg(std::uint32_t(code), 4, 16, QLatin1Char('0'))
                                                          .arg(QFontInfo(texts[0].font).family())));
}

// A brace built of the Symbol font's three pieces, stacked as formula
// editors stack them (a little closer than the em), reads as one unbroken
// stroke: the face that draws them has pieces that reach their neighbours.
void TestMetafileText::symbolBracePiecesJoin() {
    WmfBuilder b;
    b.record(WmfSetWindowOrg, {0, 0}).record(WmfSetWindowExt, {200, 200});
    b.record(WmfSetBkMode, {1}).record(WmfSetTextAlign, {kBaseline});
    b.rawRecord(WmfCreateFontIndirect, wmfFont(-40, 0, 2, "Symbol")).record(WmfSelectObject, {0});
    const char pieces[] = {char(0xEC), char(0xED), char(0xEE)};
    for (int i = 0; i < 3; ++i)
        b.rawRecord(WmfExtTextOut, wmfExtTextOut(50, 60 + 34 * i, QByteArray(1, pieces[i])));
    const Expected<PicturePtr> picture = decodeMetafile(b.bytes(true, 0, 0, 200, 200, 96));
    QVERIFY(picture.ok());
    const QImage image = (*picture)->render(QSize(200, 200)).convertToFormat(QImage::Format_ARGB32);
    const QRect ink = inkBox(image);
    QVERIFY2(ink.height() > 80, qPrintable(QStringLiteral("ink %1 high").arg(ink.height())));
    for (int y = ink.top(); y <= ink.bottom(); ++y) {
        bool inked = false;
        for (int x = ink.left(); x <= ink.right() && !inked; ++x)
            inked = qAlpha(image.pixel(x, y)) > 64;
        QVERIFY2(inked, qPrintable(QStringLiteral("gap at row %1 of %2-%3").arg(y).arg(ink.top()).arg(ink.bottom())));
    }
}

QTEST_MAIN(TestMetafileText)
#include "test_metafile_text.moc"
