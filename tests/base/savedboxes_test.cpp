#include "base/savedboxes.h"

#include "support/testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <sys/stat.h>

namespace {

using Fields = ConnectionSettings;

// A credential store shared by every box, keyed by the box's name.
struct Keyring
{
    std::map<QString, QString> entries;
    SavedBoxes::StoreFor storeFor()
    {
        return [this](const QString &name) {
            struct Entry : PasswordStore
            {
                Keyring *ring;
                QString name;
                bool write(const QString &password) override
                {
                    ring->entries[name] = password;
                    return true;
                }
                std::optional<QString> read() override { return ring->entries[name]; }
            };
            auto entry = std::make_unique<Entry>();
            entry->ring = this;
            entry->name = name;
            return entry;
        };
    }
};

void fill(Fields &fields, const QString &ip, const QString &password, bool passive)
{
    fields.setIP(ip);
    fields.setUserID(QStringLiteral("root"));
    fields.setPW(password);
    fields.setPath(QStringLiteral("/var/tuxbox/boot/"));
    fields.setPassiveMode(passive);
}

} // namespace

// Two boxes: switching loads each one's address, password and passive
// mode into the settings, and a new start finds them again. No password
// goes into the file.
TEST(SavedBoxes, SwitchingBetweenBoxesKeepsEachOnesSettings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(SavedBoxes::fileName());
    Keyring ring;
    Fields fields;
    fill(fields, QStringLiteral("192.0.2.1"), QStringLiteral("first-secret"), false);
    {
        SavedBoxes book(path, ring.storeFor());
        EXPECT_EQ(book.names(), QStringList{SavedBoxes::firstName()});
        ASSERT_TRUE(book.add(QStringLiteral("Kitchen"), fields));
        EXPECT_FALSE(book.add(QStringLiteral("Kitchen"), fields)) << "a name twice";
        EXPECT_FALSE(book.add(QStringLiteral("a\tb"), fields));
        EXPECT_EQ(book.currentName(), QStringLiteral("Kitchen"));
        fill(fields, QStringLiteral("192.0.2.2"), QStringLiteral("kitchen-secret"), true);
        ASSERT_TRUE(book.switchTo(SavedBoxes::firstName(), fields));
        EXPECT_EQ(fields.IP(), QStringLiteral("192.0.2.1"));
        EXPECT_EQ(fields.PW(), QStringLiteral("first-secret"));
        EXPECT_FALSE(fields.passiveMode());
    }
    EXPECT_FALSE(testfiles::read(path).contains("secret"));

    SavedBoxes again(path, ring.storeFor());
    EXPECT_EQ(again.currentName(), SavedBoxes::firstName());
    EXPECT_EQ(again.names(), (QStringList{SavedBoxes::firstName(), QStringLiteral("Kitchen")}));
    ASSERT_TRUE(again.switchTo(QStringLiteral("Kitchen"), fields));
    EXPECT_EQ(fields.IP(), QStringLiteral("192.0.2.2"));
    EXPECT_EQ(fields.PW(), QStringLiteral("kitchen-secret"));
    EXPECT_TRUE(fields.passiveMode());
    EXPECT_FALSE(again.switchTo(QStringLiteral("Attic"), fields));
    EXPECT_EQ(fields.IP(), QStringLiteral("192.0.2.2"));

    EXPECT_FALSE(again.remove(QStringLiteral("Kitchen"))) << "the current box";
    EXPECT_TRUE(again.remove(SavedBoxes::firstName()));
    EXPECT_EQ(again.names(), QStringList{QStringLiteral("Kitchen")});
    EXPECT_EQ(ring.entries[SavedBoxes::firstName()], QString());
}

// The boxes file holds other boxes' passwords where the store did not take
// them: only its owner may read it, also when it was there with wider rights.
TEST(SavedBoxes, TheFileIsReadableByItsOwnerOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(SavedBoxes::fileName());
    ASSERT_TRUE(testfiles::write(path, "current\tDBOX2\n"));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    SavedBoxes book(path, nullptr);
    Fields fields;
    fill(fields, QStringLiteral("10.0.0.1"), QStringLiteral("geheim"), false);
    ASSERT_TRUE(book.add(QStringLiteral("second"), fields)) << qPrintable(book.errorString());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(path) & others, QFile::Permissions());
    EXPECT_TRUE(QFile::permissions(path) & QFile::ReadOwner);
}

// A boxes file that is there but was not read whole - larger than the
// reader takes, or no regular file - is never replaced by the part that
// was read; the change holds for the run and the reason is given.
TEST(SavedBoxes, AFileNotReadWholeIsNeverShortened)
{
    QByteArray many = "current\tDBOX2\n";
    for (int i = 0; i < 100000; ++i)
        many += "box\tbox " + QByteArray::number(i) + "\t10.0.0.1\troot\t\t/var/tuxbox/boot/\t\t\t\t0\n";
    struct Case { const char *what; std::function<bool(const QString &)> make; };
    const Case cases[] = {
        {"100,000 boxes", [&](const QString &path) { return testfiles::write(path, many); }},
        {"a FIFO", [](const QString &path) { return mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(SavedBoxes::fileName());
        ASSERT_TRUE(c.make(path));
        const QFileInfo before(path);
        SavedBoxes book(path, nullptr);
        Fields fields;
        fill(fields, QStringLiteral("10.0.0.2"), QStringLiteral("geheim"), false);
        EXPECT_TRUE(book.add(QStringLiteral("Attic"), fields));
        EXPECT_EQ(book.currentName(), QStringLiteral("Attic"));
        EXPECT_FALSE(book.errorString().isEmpty());
        const QFileInfo after(path);
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.isFile(), before.isFile());
    }
}
