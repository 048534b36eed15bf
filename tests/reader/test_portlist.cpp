/*
 * Builds the port menu's combo lines and radio items from registry names, from a probe of port
 * numbers, or from device paths, and maps lines and items to each other. It also checks the
 * message SerialChannel gives when a port cannot be opened. That message adds a hint about group
 * access only when the reason is missing permission.
 */
#include "common/Error.h"
#include "reader/PortList.h"
#include "reader/SerialChannel.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <gtest/gtest.h>

using namespace tk::reader;

TEST(PortList, RegistryNamesBecomeLinesAndRadioItems)
{
    // Every name becomes a combo line, but only names with a port number get a radio item. The
    // item whose number matches 12 is checked, and its line is selected.
    PortList list = portListFromNames({"COM1", "COM12", "XYZ"}, 12);
    EXPECT_EQ(QStringList({"COM1", "COM12", "XYZ"}), list.comboLines);
    ASSERT_EQ(2u, list.items.size()) << "a name without a number gets no item";
    EXPECT_EQ(1, list.items[0].number);
    EXPECT_EQ(12, list.items[1].number);
    EXPECT_EQ(1, list.checkedItem);
    EXPECT_EQ(1, list.selectedLine);

    // Choosing COM12 from the menu selects its line; the line selects the first item of its number.
    EXPECT_EQ(1, lineForItem(list, 1));
    EXPECT_EQ(1, itemForComboLine(list, 1));
    EXPECT_EQ(-1, itemForComboLine(list, 2));
}

TEST(PortList, ProbeListsOnlyPortsThatCouldBeOpenedAndWritten)
{
    // The probe is called for the numbers up to 16. Only numbers it accepts are listed, as "Com"
    // plus the number.
    PortList list = portListFromProbe([](int n) { return n == 2 || n == 16; }, 16);
    EXPECT_EQ(QStringList({"Com2", "Com16"}), list.comboLines);
    ASSERT_EQ(2u, list.items.size());
    EXPECT_EQ(16, list.items[1].number);
    EXPECT_EQ(1, list.checkedItem);
    EXPECT_EQ(1, lineForItem(list, 1)) << "Com16 matches COM16 regardless of case";
}

TEST(PortList, DevicePathsAndAnUnlistedPty)
{
    // The current device's item is checked at build time.
    PortList list = portListFromDevices({"/dev/ttyS0", "/dev/ttyUSB0"}, "/dev/ttyUSB0");
    EXPECT_EQ(1, list.checkedItem);
    // A device not yet listed is appended, then checked and selected.
    addDevice(list, "/dev/pts/7");
    EXPECT_EQ(QStringList({"/dev/ttyS0", "/dev/ttyUSB0", "/dev/pts/7"}), list.comboLines);
    EXPECT_EQ(2, list.checkedItem);
    EXPECT_EQ(2, list.selectedLine);
    addDevice(list, "/dev/ttyS0");
    EXPECT_EQ(3, list.comboLines.size()) << "a listed device is selected, not added twice";
    EXPECT_EQ(0, list.checkedItem);
    EXPECT_EQ(0, itemForComboLine(list, 0));
    EXPECT_EQ(2, lineForItem(list, 2));
}

TEST(SerialChannel, AnOpenFailureSaysWhatGivesAccessOnlyWhenAccessIsWhatIsMissing)
{
    // A permission-denied failure with a known group gets a hint naming the group and an adduser
    // command for the user.
    EXPECT_EQ("/dev/ttyUSB0: Permission denied\n\nУ пользователя нет прав на этот порт. Порт доступен членам группы "
              "dialout: добавьте пользователя в эту группу (команда администратора: sudo adduser anna dialout) и "
              "войдите в систему заново.",
              portOpenFailure("/dev/ttyUSB0", "Permission denied", "dialout", "anna"));
    // A missing-file failure with no group given is just the path and the reason.
    EXPECT_EQ("/dev/ttyS3: No such file or directory", portOpenFailure("/dev/ttyS3", "No such file or directory", {}, "anna"));

    // A missing device is no matter of access.
    QTemporaryDir dir;
    SerialChannel missing;
    missing.setDevice(dir.filePath("ttyNone"));
    try {
        missing.open();
        ADD_FAILURE() << "a missing device opened";
    } catch (const tk::Error& e) {
        EXPECT_TRUE(e.message().startsWith(dir.filePath("ttyNone") + ": ")) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains("dialout")) << e.message().toStdString();
    }

#ifdef Q_OS_UNIX
    // A device this user may not open names the group that owns it (root opens anything).
    if (::geteuid() != 0) {
        QFile device(dir.filePath("ttyLocked"));
        ASSERT_TRUE(device.open(QIODevice::WriteOnly));
        device.close();
        ASSERT_TRUE(device.setPermissions({}));
        SerialChannel locked;
        locked.setDevice(device.fileName());
        try {
            locked.open();
            ADD_FAILURE() << "a device without access opened";
        } catch (const tk::Error& e) {
            EXPECT_TRUE(e.message().contains("членам группы " + QFileInfo(device.fileName()).group())) << e.message().toStdString();
        }
    }
#endif
}
