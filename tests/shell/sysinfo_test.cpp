#include "ShellFixture.h"
#include "runtime/Globals.h"
#include "shell/StatusLine.h"
#include "shell/SystemInfo.h"

namespace {

shell::SystemFacts sampleFacts() {
    shell::SystemFacts facts;
    facts.identification = {QStringLiteral("QUILMAR")};
    facts.osName = QStringLiteral("Debian GNU/Linux 12");
    facts.cpu = QStringLiteral("Intel(R) Xeon(R) CPU");
    facts.physicalBytes = 16LL * 1024 * 1024 * 1024;
    facts.availableBytes = 3LL * 1024 * 1024 * 1024 + 512LL * 1024 * 1024;
    facts.screenWidth = 1920;
    facts.screenHeight = 1080;
    facts.systemFolder = QStringLiteral("/");
    facts.user = QStringLiteral("ufficio");
    facts.host = QStringLiteral("deposito1");
    facts.address = QStringLiteral("192.168.1.20");
    facts.executable = QStringLiteral("/opt/quilmar/quilmar");
    facts.dataFolder = QStringLiteral("/srv/accise/");
    facts.driveName = QStringLiteral("/srv");
    facts.freeBytes = 1234LL * 1024 * 1024 * 1024 + 512LL * 1024 * 1024;
    return facts;
}

TEST(SystemInfo, LinesInOrder) {
    QStringList lines = shell::systemInfoLines(sampleFacts());
    const QStringList expected = {
        "QUILMAR",
        "Database Engine: DBFCDX  .dbf/.cdx",
        "",
        "Sistema Operativo: Debian GNU/Linux 12",
        "Computer: Intel(R) Xeon(R) CPU",
        "Memoria Fisica:      16.777.216 KB  [16384 MB]",
        "Risoluzione Schermo: 1920 x 1080 pixel",
        "Percorso Windows: /",
        "Nome Utente: ufficio",
        "Nome Computer: deposito1",
        "Indirizzo IP: 192.168.1.20",
        "",
        "Percorso programma: /opt/quilmar/quilmar",
        "Percorso degli archivi:  /srv/accise/",
        "Memoria disponibile:       3.670.016 KB  [3584 MB]",
        "Spazio libero su disco /srv:" + QString(20, QLatin1Char(' ')) + "1.234,50 GB",
    };
    EXPECT_EQ(lines, expected);
}

TEST(SystemInfo, ArgumentsAndRemoteDisk) {
    shell::SystemFacts facts = sampleFacts();
    facts.arguments = {QStringLiteral("-x"), QStringLiteral("dati")};
    facts.remoteDisk = true;
    QStringList lines = shell::systemInfoLines(facts);
    int program = lines.indexOf(QStringLiteral("Percorso programma: /opt/quilmar/quilmar"));
    ASSERT_GE(program, 0);
    EXPECT_EQ(lines.value(program + 1), QStringLiteral("Parametri programma:  -x dati"));
    EXPECT_EQ(lines.last(), QStringLiteral("Spazio libero su disco: Disco Remoto non calcolabile"));
}

TEST(SystemInfo, SizesAndUnits) {
    // Megabytes below one gigabyte; the rounding of the megabyte count adds 640 KB.
    EXPECT_EQ(shell::freeSpaceText(512LL * 1024 * 1024).trimmed(), QStringLiteral("512,00 MB"));
    EXPECT_EQ(shell::freeSpaceText(1024LL * 1024 * 1024).trimmed(), QStringLiteral("1,00 GB"));
    EXPECT_EQ(shell::freeSpaceText(0).trimmed(), QStringLiteral("0,00 MB"));
    EXPECT_TRUE(shell::memoryText(1048576 - 655360).endsWith(QStringLiteral("[1 MB]")));
    EXPECT_TRUE(shell::memoryText(1048576 - 655361).endsWith(QStringLiteral("[0 MB]")));
}

TEST(SystemInfo, NetworkPaths) {
    const std::pair<const char*, bool> types[] = {
        {"nfs", true},    {"nfs4", true},       {"cifs", true},     {"smb3", true},
        {"9p", true},     {"fuse.sshfs", true}, {"ext4", false},    {"xfs", false},
        {"tmpfs", false}, {"btrfs", false},     {"fuseblk", false}, {"overlay", false},
    };
    for (const auto& [type, network] : types)
        EXPECT_EQ(shell::isNetworkFileSystem(QLatin1String(type)), network) << type;
    EXPECT_TRUE(shell::isNetworkPath(QStringLiteral("//server/accise/")));
    EXPECT_TRUE(shell::isNetworkPath(QStringLiteral("\\\\server\\accise\\")));
    EXPECT_FALSE(shell::isNetworkPath(QDir::tempPath()));
}

TEST(SystemInfo, ProcessorNameFromCpuinfo) {
    EXPECT_EQ(shell::cpuNameFrom(QStringLiteral("processor\t: 0\nvendor_id\t: GenuineIntel\n"
                                                "model name\t: Intel(R) Core(TM) i5-8250U  \n"
                                                "processor\t: 1\nmodel name\t: other\n")),
              QStringLiteral("Intel(R) Core(TM) i5-8250U"));
    EXPECT_EQ(shell::cpuNameFrom(QStringLiteral("processor\t: 0\nBogoMIPS\t: 48.00\n\n"
                                                "Hardware\t: BCM2835\nModel\t: Raspberry Pi 4\n")),
              QStringLiteral("Raspberry Pi 4"));
    EXPECT_EQ(shell::cpuNameFrom(QString()), QString());
    EXPECT_FALSE(shell::GETCPU().isEmpty());
}

TEST(SystemInfo, GatheredFromThisMachine) {
    rt::PRG_ARC = QDir::tempPath() + QLatin1Char('/');
    shell::SystemFacts facts = shell::gatherSystemFacts();
    EXPECT_GT(facts.physicalBytes, 0);
    EXPECT_GT(facts.availableBytes, 0);
    EXPECT_LE(facts.availableBytes, facts.physicalBytes);
    EXPECT_FALSE(facts.host.isEmpty());
    EXPECT_FALSE(facts.executable.isEmpty());
    EXPECT_EQ(facts.dataFolder, rt::PRG_ARC);
    QString text = shell::INFO_SYS();
    EXPECT_TRUE(text.contains(QStringLiteral("\nPercorso degli archivi:  ") + rt::PRG_ARC + "\n"));
}

TEST(StatusLine, OperatorOrCreditLine) {
    rt::PRG_WDT = 1600;
    rt::PRG_ARC = QStringLiteral("/srv/accise/2023/");
    rt::PRG_CDOP = 0;
    shell::StatusItems items = shell::statusItems();
    EXPECT_EQ(items.operatorWidth, 945);
    EXPECT_EQ(items.operatorText, shell::creditLine());
    EXPECT_EQ(items.archive, rt::PRG_ARC);
    EXPECT_EQ(items.archiveWidth, 389);

    rt::PRG_CDOP = 3;
    rt::PRG_DSOP = QStringLiteral("MARIO ROSSI   ");
    EXPECT_TRUE(
        shell::statusItems().operatorText.startsWith(QStringLiteral("OP. 3 - MARIO ROSSI")));
    rt::registerFunction(QStringLiteral("INFO_OP"), [](const rt::Args&) {
        return rt::Value("OP. 3 - MARIO ROSSI - Inserimento");
    });
    EXPECT_EQ(shell::statusItems().operatorText,
              QStringLiteral("OP. 3 - MARIO ROSSI - Inserimento"));
    rt::unregisterFunction(QStringLiteral("INFO_OP"));
    rt::PRG_CDOP = 0;
}

}  // namespace
