// Backing up the three logo files to c:\backup1.bmp .. c:\backup3.bmp and
// restoring them, checked by the bytes on drive C.
#include "logo/logo_fixture.h"

#include <QTest>

using logotest::bmp;
using logotest::kBackup;
using logotest::kShutdown;
using logotest::kStartup;
using logotest::kTurnOff;
using logotest::LogoWindow;
using logotest::Snapshot;

namespace {

// Tests the panel's backup and restore buttons by writing logo and backup files with distinct
// bytes on drive C, clicking SSCommand10 (backup) or SSCommand5 (restore), then comparing a
// snapshot of the whole drive with a copy edited to hold exactly the expected copies. Each test
// also checks the one message shown through the scripted dialogs: its title, and the per-file
// lines that come before "Copied:". Index k pairs kLogos[k] with kBackup[k], so kind 0, the
// startup logo, goes to backup1.bmp. Several tests also check that the preview colour does not
// change.
const QString kLogos[3] = {kStartup, kShutdown, kTurnOff};
const QString kBackedUp = QStringLiteral(
    "All logo files have been backed up in the root directory as backup(1,2,3).bmp");
const QString kRestored = QStringLiteral("All logo files have been restored to last previous state");

// Both the colour and the size depend on kind and generation, so each pair gives different bytes.
// For example, kind 1 generation 2 is colour (50, 20, 90) at 33x42. This lets a snapshot
// comparison tell which generation reached which file.
QByteArray logoBytes(int kind, int generation) {
    return bmp(QColor(30 * kind + 20, 10 * generation, 90), QSize(32 + kind, 40 + generation));
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

private slots:
    // Backing up copies each logo file to its backup, replacing an older
    // backup, says "Success" with its prompt, and leaves the preview alone.
    void backupTwiceOverwrites() {
        LogoWindow w;
        for (int k = 0; k < 3; ++k)
            w.write(kLogos[k], logoBytes(k, 1));
        // A stale first backup shows that backing up overwrites an existing file rather than
        // skipping it.
        w.write(kBackup[0], "an earlier backup");
        w.openPanel();
        // Taken after opening, when the preview shows the shutdown logo.
        const QColor preview = w.previewColour();

        // Each round rewrites the logos first, so the second click must replace the copies made by
        // the first.
        for (int generation : {1, 2}) {
            for (int k = 0; k < 3; ++k)
                w.write(kLogos[k], logoBytes(k, generation));
            // Only the backup entries differ from the state before the click, so any other file
            // written, created or removed fails the comparison.
            Snapshot expected = w.snapshot();
            for (int k = 0; k < 3; ++k)
                expected[kBackup[k]] = logoBytes(k, generation);
            w.click(w.form->SSCommand10);
            QCOMPARE(w.snapshot(), expected);
            QCOMPARE(w.dialogs.shown.last().title, QStringLiteral("Success"));
            QCOMPARE(w.dialogs.shown.last().prompt, kBackedUp);
        }
        // Two clicks give exactly two messages, with no extra dialogs.
        QCOMPARE(w.dialogs.count(QStringLiteral("message")), 2);
        QCOMPARE(w.previewColour(), preview);
    }

    // A copy that cannot be made is skipped, the others still run, the old
    // backup stays, and the message names every file not copied and why
    // without claiming success.
    void backupReportsWhatWasNotCopied_data() {
        QTest::addColumn<QList<int>>("missingLogos");
        QTest::addColumn<QList<int>>("readOnlyBackups");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("no startup logo")
            << QList<int>{0} << QList<int>{} << "Some logo files were not backed up.";
        QTest::newRow("read-only second backup")
            << QList<int>{} << QList<int>{1} << "Some logo files were not backed up.";
        QTest::newRow("no startup logo, read-only third backup")
            << QList<int>{0} << QList<int>{2} << "Some logo files were not backed up.";
        QTest::newRow("no logo files at all")
            << QList<int>{0, 1, 2} << QList<int>{} << "No logo file was backed up.";
    }
    void backupReportsWhatWasNotCopied() {
        QFETCH(QList<int>, missingLogos);
        QFETCH(QList<int>, readOnlyBackups);
        QFETCH(QString, firstLine);
        LogoWindow w;
        for (int k = 0; k < 3; ++k) {
            if (!missingLogos.contains(k))
                w.write(kLogos[k], logoBytes(k, 1));
            // Every backup starts with older content, so a backup that is not copied can be seen
            // staying as it was.
            w.write(kBackup[k], "older backup " + QByteArray::number(k));
        }
        // Clearing the write bit makes the copy onto that backup fail.
        for (int k : readOnlyBackups)
            w.setReadOnly(kBackup[k], true);
        Snapshot expected = w.snapshot();
        // Only backups whose logo exists and whose file is writable change. In the row "no startup
        // logo, read-only third backup", only backup2.bmp is expected to change.
        for (int k = 0; k < 3; ++k)
            if (!missingLogos.contains(k) && !readOnlyBackups.contains(k))
                expected[kBackup[k]] = logoBytes(k, 1);

        w.openPanel();
        w.click(w.form->SSCommand10);

        QCOMPARE(w.snapshot(), expected);
        QCOMPARE(w.dialogs.count(QStringLiteral("message")), 1);
        const auto& shown = w.dialogs.shown.last();
        QCOMPARE(shown.title, QStringLiteral("Backup incomplete"));
        QVERIFY(shown.prompt.startsWith(firstLine));
        const QString logoPaths[3] = {QStringLiteral("c:\\logo.sys"),
                                      QStringLiteral("C:\\WINDOWS\\logow.sys"),
                                      QStringLiteral("C:\\WINDOWS\\logos.sys")};
        // The text before the first "Copied:" is the not-copied part, or the whole prompt if that
        // word is absent. A file listed only after it counts as copied.
        const QString notCopied = shown.prompt.section(QStringLiteral("Copied:"), 0, 0);
        for (int k = 0; k < 3; ++k) {
            // For k = 1 this builds "C:\WINDOWS\logow.sys to c:\backup2.bmp", and the reason
            // follows in parentheses. The startup path is written in lower case as c:\logo.sys.
            const QString step =
                logoPaths[k] + QStringLiteral(" to c:\\backup%1.bmp").arg(k + 1);
            if (missingLogos.contains(k))
                QVERIFY2(notCopied.contains(step + QStringLiteral(" (") + logoPaths[k] +
                                            QStringLiteral(" cannot be read")),
                         qPrintable(shown.prompt));
            else if (readOnlyBackups.contains(k))
                QVERIFY2(notCopied.contains(step + QStringLiteral(" (c:\\backup%1.bmp is "
                                                                  "write-protected)")
                                                       .arg(k + 1)),
                         qPrintable(shown.prompt));
            else
                QVERIFY2(!notCopied.contains(step), qPrintable(shown.prompt));
        }
    }

    // Restoring copies back exactly the kinds that have a backup, replacing
    // the logo files in place; any kind without one is named in a message
    // that does not claim success, and the preview stays as it was.
    void restore_data() {
        QTest::addColumn<QList<int>>("backups");
        QTest::newRow("all three") << QList<int>{0, 1, 2};
        QTest::newRow("none") << QList<int>{};
        QTest::newRow("shutdown only") << QList<int>{1};
        QTest::newRow("startup and turn-off") << QList<int>{0, 2};
    }
    void restore() {
        QFETCH(QList<int>, backups);
        LogoWindow w;
        for (int k = 0; k < 3; ++k)
            w.write(kLogos[k], logoBytes(k, 2));
        // Logos are generation 2 and backups generation 1, so a restored kind is seen reverting to
        // generation 1.
        for (int k : backups)
            w.write(kBackup[k], logoBytes(k, 1));
        Snapshot expected = w.snapshot();
        for (int k : backups)
            expected[kLogos[k]] = logoBytes(k, 1);
        w.openPanel();
        const QColor preview = w.previewColour();

        w.click(w.form->SSCommand5);

        QCOMPARE(w.snapshot(), expected);
        QCOMPARE(w.dialogs.count(QStringLiteral("message")), 1);
        const auto& shown = w.dialogs.shown.last();
        // Only a full set of backups gives "Success" with the fixed prompt. Otherwise, the first
        // line depends on whether any backup existed at all.
        if (backups.size() == 3) {
            QCOMPARE(shown.title, QStringLiteral("Success"));
            QCOMPARE(shown.prompt, kRestored);
        } else {
            QCOMPARE(shown.title, QStringLiteral("Restore incomplete"));
            QVERIFY(shown.prompt.startsWith(backups.isEmpty()
                                                ? QStringLiteral("No logo file was restored.")
                                                : QStringLiteral("Some logo files were not restored.")));
            const QString notCopied = shown.prompt.section(QStringLiteral("Copied:"), 0, 0);
            // The == makes the check run both ways: a kind is named as unreadable exactly when its
            // backup is absent.
            for (int k = 0; k < 3; ++k)
                QVERIFY2(notCopied.contains(QStringLiteral("(c:\\backup%1.bmp cannot be read")
                                                .arg(k + 1)) == !backups.contains(k),
                         qPrintable(shown.prompt));
        }
        QCOMPARE(w.previewColour(), preview);
    }

    // A read-only logo file is not replaced by restoring; the other kinds
    // are, and the message names the file kept.
    void restoreKeepsAReadOnlyLogo() {
        LogoWindow w;
        for (int k = 0; k < 3; ++k) {
            w.write(kLogos[k], logoBytes(k, 2));
            w.write(kBackup[k], logoBytes(k, 1));
        }
        // The expected snapshot keeps the shutdown logo at generation 2, while the other two kinds
        // revert.
        w.setReadOnly(kShutdown, true);
        Snapshot expected = w.snapshot();
        expected[kStartup] = logoBytes(0, 1);
        expected[kTurnOff] = logoBytes(2, 1);

        w.openPanel();
        w.click(w.form->SSCommand5);

        QCOMPARE(w.snapshot(), expected);
        const auto& shown = w.dialogs.shown.last();
        QCOMPARE(shown.title, QStringLiteral("Restore incomplete"));
        QVERIFY2(shown.prompt.contains(QStringLiteral(
                     "c:\\backup2.bmp to C:\\WINDOWS\\logow.sys (C:\\WINDOWS\\logow.sys is "
                     "write-protected)")),
                 qPrintable(shown.prompt));
        // Copied steps are listed after "Copied:\n", one per line, in kind order: startup, then
        // turn-off.
        QVERIFY(shown.prompt.contains(QStringLiteral("Copied:\nc:\\backup1.bmp to c:\\logo.sys\n"
                                                     "c:\\backup3.bmp to C:\\WINDOWS\\logos.sys")));
    }

    // A backup taken after applying a new logo replaces the saved earlier
    // one, and restoring it brings that new logo back after another change.
    void backupApplyRestoreRoundTrip() {
        LogoWindow w;
        for (int k = 0; k < 3; ++k)
            w.write(kLogos[k], logoBytes(k, 1));
        w.openPanel();
        // The first backup captures generation 1 of all three logos.
        w.click(w.form->SSCommand10);
        w.write(QStringLiteral("PICS/A.BMP"), logoBytes(5, 5));
        w.form->Text1->setText(QStringLiteral("C:\\PICS\\A.BMP"));
        w.click(w.form->Option5);
        // Option5 selects startup, so A replaces only the startup logo before the second backup.
        w.click(w.form->SSCommand12);
        w.click(w.form->SSCommand10);
        QCOMPARE(w.prefix.readC(kBackup[0]), logoBytes(5, 5));
        QCOMPARE(w.prefix.readC(kBackup[1]), logoBytes(1, 1));

        w.write(QStringLiteral("PICS/B.BMP"), logoBytes(6, 6));
        w.form->Text1->setText(QStringLiteral("C:\\PICS\\B.BMP"));
        // Option5 is still selected, so B replaces the startup logo again.
        w.click(w.form->SSCommand12);
        QCOMPARE(w.prefix.readC(kStartup), logoBytes(6, 6));
        // Restoring brings back A rather than generation 1, which shows the second backup replaced
        // the first.
        w.click(w.form->SSCommand5);
        QCOMPARE(w.prefix.readC(kStartup), logoBytes(5, 5));
        QCOMPARE(w.prefix.readC(kShutdown), logoBytes(1, 1));
        // Covers all five messages: two backups, two applies and one restore.
        for (const auto& shown : w.dialogs.shown)
            QCOMPARE(shown.title, QStringLiteral("Success"));
    }
};

QTEST_MAIN(TestBackup)
#include "test_backup.moc"
