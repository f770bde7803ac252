// The device-context state machine on its own: mapping modes, window and
// viewport, save/restore, clipping and the object table.
#include "platform/pictures/metafile_dc.h"

#include <QtTest>

using namespace gb::metafile;

class TestMetafileDc : public QObject {
    Q_OBJECT

private slots:
    void mappingModes_data();
    void mappingModes();
    void extentsOnlyCountInFreeModes();
    void saveAndRestore_data();
    void saveAndRestore();
    void clipCombinations_data();
    void clipCombinations();
    void restoreBringsBackClipAndBumpsGeneration();
    void objectTable();
};

// Each mapping mode maps a logical point to the device point GDI gives (4 device units per mm here).
void TestMetafileDc::mappingModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QPointF>("windowOrg");
    QTest::addColumn<QPointF>("windowExt");
    QTest::addColumn<QPointF>("viewportOrg");
    QTest::addColumn<QPointF>("viewportExt");
    QTest::addColumn<QPointF>("logical");
    QTest::addColumn<QPointF>("device");
    const QPointF o(0, 0), one(1, 1);
    QTest::newRow("text") << int(MmText) << o << one << o << one << QPointF(7, 9) << QPointF(7, 9);
    QTest::newRow("text with origins") << int(MmText) << QPointF(10, 20) << one << QPointF(1, 2) << one
                                       << QPointF(10, 20) << QPointF(1, 2);
    QTest::newRow("lometric y up") << int(MmLoMetric) << o << one << o << one << QPointF(10, 10) << QPointF(4, -4);
    QTest::newRow("himetric") << int(MmHiMetric) << o << one << o << one << QPointF(100, -100) << QPointF(4, 4);
    QTest::newRow("twips") << int(MmTwips) << o << one << o << one << QPointF(1440, 0) << QPointF(101.6, 0);
    QTest::newRow("loenglish") << int(MmLoEnglish) << o << one << o << one << QPointF(100, 0) << QPointF(101.6, 0);
    QTest::newRow("anisotropic") << int(MmAnisotropic) << QPointF(100, 100) << QPointF(200, -100) << QPointF(10, 20)
                                 << QPointF(400, 400) << QPointF(150, 50) << QPointF(110, 220);
    QTest::newRow("isotropic keeps the smaller scale")
        << int(MmIsotropic) << o << QPointF(100, 100) << o << QPointF(400, 200) << QPointF(10, 10) << QPointF(20, 20);
    QTest::newRow("isotropic keeps each sign")
        << int(MmIsotropic) << o << QPointF(100, -100) << o << QPointF(400, 200) << QPointF(10, 10) << QPointF(20, -20);
}

void TestMetafileDc::mappingModes() {
    QFETCH(int, mode);
    QFETCH(QPointF, windowOrg);
    QFETCH(QPointF, windowExt);
    QFETCH(QPointF, viewportOrg);
    QFETCH(QPointF, viewportExt);
    QFETCH(QPointF, logical);
    QFETCH(QPointF, device);
    DeviceContext dc(4, 4);
    dc.setMapMode(mode);
    dc.setWindowOrg(windowOrg);
    dc.setWindowExt(windowExt);
    dc.setViewportOrg(viewportOrg);
    dc.setViewportExt(viewportExt);
    const QPointF got = dc.logicalToDevice().map(logical);
    QVERIFY2(std::abs(got.x() - device.x()) < 1e-9 && std::abs(got.y() - device.y()) < 1e-9,
             qPrintable(QStringLiteral("%1,%2").arg(got.x()).arg(got.y())));
}

// Window and viewport extents are ignored outside the isotropic and anisotropic modes, and zero extents are refused.
void TestMetafileDc::extentsOnlyCountInFreeModes() {
    DeviceContext dc(4, 4);
    dc.setWindowExt(QPointF(10, 10));
    dc.setViewportExt(QPointF(100, 100));
    QCOMPARE(dc.logicalToDevice().map(QPointF(5, 5)), QPointF(5, 5));
    dc.setMapMode(MmAnisotropic);
    dc.setWindowExt(QPointF(10, 10));
    dc.setViewportExt(QPointF(100, 100));
    QCOMPARE(dc.logicalToDevice().map(QPointF(5, 5)), QPointF(50, 50));
    dc.setWindowExt(QPointF(0, 10));
    QCOMPARE(dc.logicalToDevice().map(QPointF(5, 5)), QPointF(50, 50));
    // Entering a free mode from a fixed one keeps the fixed scale.
    DeviceContext metric(4, 4);
    metric.setMapMode(MmLoMetric);
    metric.setMapMode(MmAnisotropic);
    QCOMPARE(metric.logicalToDevice().map(QPointF(10, 10)), QPointF(4, -4));
}

// RestoreDC counts back from the latest save when negative and names a save when positive; other values change nothing.
void TestMetafileDc::saveAndRestore_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("rop2");
    QTest::addColumn<int>("depth");
    // States: save 1 holds rop 1, save 2 holds rop 2, save 3 holds rop 3, current rop 4.
    QTest::newRow("-1") << -1 << true << 3 << 2;
    QTest::newRow("-3") << -3 << true << 1 << 0;
    QTest::newRow("-4") << -4 << false << 4 << 3;
    QTest::newRow("1") << 1 << true << 1 << 0;
    QTest::newRow("2") << 2 << true << 2 << 1;
    QTest::newRow("4") << 4 << false << 4 << 3;
    QTest::newRow("0") << 0 << false << 4 << 3;
}

void TestMetafileDc::saveAndRestore() {
    QFETCH(int, which);
    QFETCH(bool, ok);
    QFETCH(int, rop2);
    QFETCH(int, depth);
    DeviceContext dc(4, 4);
    for (int i = 1; i <= 3; ++i) {
        dc.state().rop2 = i;
        dc.save();
    }
    dc.state().rop2 = 4;
    QCOMPARE(dc.restore(which), ok);
    QCOMPARE(dc.state().rop2, rop2);
    QCOMPARE(int(dc.saveDepth()), depth);
}

// Region modes combine the clip as AND, OR, XOR, DIFF and COPY do.
void TestMetafileDc::clipCombinations_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("inFirstOnly");
    QTest::addColumn<bool>("inBoth");
    QTest::addColumn<bool>("inSecondOnly");
    QTest::newRow("and") << 1 << false << true << false;
    QTest::newRow("or") << 2 << true << true << true;
    QTest::newRow("xor") << 3 << true << false << true;
    QTest::newRow("diff") << 4 << true << false << false;
    QTest::newRow("copy") << 5 << false << true << true;
}

void TestMetafileDc::clipCombinations() {
    QFETCH(int, mode);
    QFETCH(bool, inFirstOnly);
    QFETCH(bool, inBoth);
    QFETCH(bool, inSecondOnly);
    DeviceContext dc(4, 4);
    QPainterPath first, second;
    first.addRect(0, 0, 20, 10);
    second.addRect(10, 0, 20, 10);
    dc.combineClip(first, 5);
    dc.combineClip(second, mode);
    const auto clip = dc.effectiveClip();
    QVERIFY(clip.has_value());
    QCOMPARE(clip->contains(QPointF(5, 5)), inFirstOnly);
    QCOMPARE(clip->contains(QPointF(15, 5)), inBoth);
    QCOMPARE(clip->contains(QPointF(25, 5)), inSecondOnly);
}

// RestoreDC brings back the clip of the save, and every clip change is visible as a new generation.
void TestMetafileDc::restoreBringsBackClipAndBumpsGeneration() {
    DeviceContext dc(4, 4);
    QVERIFY(!dc.effectiveClip().has_value());
    dc.save();
    const auto before = dc.clipGeneration();
    QPainterPath box;
    box.addRect(0, 0, 10, 10);
    dc.intersectClip(box);
    QVERIFY(dc.clipGeneration() != before);
    QVERIFY(dc.effectiveClip().has_value());
    const auto during = dc.clipGeneration();
    QVERIFY(dc.restore(-1));
    QVERIFY(dc.clipGeneration() != during);
    QVERIFY(!dc.effectiveClip().has_value());
    // Excluding from no clip leaves everything but the hole.
    dc.excludeClip(box);
    QVERIFY(!dc.effectiveClip()->contains(QPointF(5, 5)));
    QVERIFY(dc.effectiveClip()->contains(QPointF(500, 5)));
}

// The object table gives the lowest free slot, refuses indices beyond its capacity and finds nothing in empty slots.
void TestMetafileDc::objectTable() {
    ObjectTable table(3);
    QCOMPARE(table.addToFreeSlot(PenSpec{}), 0);
    QCOMPARE(table.addToFreeSlot(BrushSpec{}), 1);
    QCOMPARE(table.addToFreeSlot(FontSpec{}), 2);
    QCOMPARE(table.addToFreeSlot(PenSpec{}), -1);
    table.remove(1);
    QVERIFY(table.get(1) == nullptr);
    QCOMPARE(table.addToFreeSlot(PaletteSpec{}), 1);
    QVERIFY(std::holds_alternative<PaletteSpec>(*table.get(1)));
    QVERIFY(table.get(3) == nullptr);
    QVERIFY(table.get(0xFFFFFFFFu) == nullptr);
    QVERIFY(!table.put(3, PenSpec{}));
    QVERIFY(table.put(2, PenSpec{}));
    QVERIFY(std::holds_alternative<PenSpec>(*table.get(2)));
    table.remove(1000); // outside: nothing happens
}

QTEST_MAIN(TestMetafileDc)
#include "test_metafile_dc.moc"
