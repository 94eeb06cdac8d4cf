// The main window with files a user may really have: other encodings, binaries, the container
// itself under its other names, files that an export would replace, texts too large for the disk
// or the memory.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <fstream>

#include "ui/velumo/windowfixture.h"

#if !defined(_WIN32)
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace velumo::ui::testing {
namespace {

// One file for the load test: its name in test listings, the bytes written to disk, and the text
// the memo must then show, given in UTF-8 with "\n" where the file has "\r\n".
struct EncodingCase {
    const char* name;
    std::string file;
    const char* memo2;
};

// Names the case in test listings.
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

// Every file here ends its lines in "\r\n" while the memo text ends them in "\n". The two UTF-16
// strings are built with an explicit length of 12 because they hold zero bytes, which would end a
// plain literal early.
const EncodingCase kEncodings[] = {
    {"Utf8",
     "Gr\xC3\xBC\xC3\x9F"
     "e\r\n\xE2\x82\xAC 5",
     "Grüße\n€ 5"},
    {"Utf8WithMark",
     "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
     "e\r\n",
     "Grüße\n"},
    {"Utf8Ascii", "plain\r\n", "plain\n"},
    {"Utf16LittleEndian", std::string("\xFF\xFEG\0\xFC\0\r\0\n\0\xAC\x20", 12), "Gü\n€"},
    {"Utf16BigEndian", std::string("\xFE\xFF\0G\0\xFC\0\r\0\n\x20\xAC", 12), "Gü\n€"},
    {"Windows1252",
     "Gr\xFC\xDF"
     "e\r\n\x80 5",
     "Grüße\n€ 5"},
};

// Runs the fixture's window once for each entry of kEncodings.
class EncodingTest : public WindowTest, public ::testing::WithParamInterface<EncodingCase> {};

// A round trip. The loaded file must show its text in the memo. An export with filter index 0, the
// dialog's default here, must then write back exactly the bytes that were read, so the encoding
// and line ends have to be kept.
TEST_P(EncodingTest, LoadsTheTextAndExportsTheSameBytes) {
    const EncodingCase& c = GetParam();
    loadedForm(c.file);
    EXPECT_EQ(memo("textEdit")->toPlainText(), QString::fromUtf8(c.memo2));
    // The next run of the file dialog answers with out.txt, so the export writes there.
    dialog->answers.push_back(dir.filePath(QStringLiteral("out.txt")));
    click("exportButton");
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("out.txt"))), c.file);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The lambda gives each case its own name in the test listing, such as
// Files/EncodingTest.LoadsTheTextAndExportsTheSameBytes/Utf16BigEndian.
INSTANTIATE_TEST_SUITE_P(Files, EncodingTest, ::testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

// After a save the text comes back only through Edit. An export through the second filter must
// then return the original UTF-8 bytes, CRLF included, apart from blanks at line ends.
TEST_F(WindowTest, Utf8TextComesBackAfterSaveEditAndAnExportInUtf8) {
    const std::string utf8 =
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC\r\n";
    loadedForm(utf8);
    click("saveButton");
    // Asserted rather than expected: without a saved container there is nothing for the edit below
    // to open.
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // A new window replaces the first one and asks for the code again, then reads the container
    // that the first window saved.
    readyForm();
    click("editButton");
    dialog->answers.push_back(dir.filePath(QStringLiteral("out.txt")));
    dialog->nextFilterIndex = 1;
    click("exportButton");
    // Erasing one character at the found position removes the blank just before a "\r\n", and the
    // loop repeats until no line end has a blank in front of it. The blank inside "e \xE2…" is not
    // in front of a line end, so it stays.
    std::string exported = readFile(dir.filePath(QStringLiteral("out.txt")));
    // The block's filler may leave blanks at the line's end.
    while (exported.find(" \r\n") != std::string::npos) exported.erase(exported.find(" \r\n"), 1);
    EXPECT_EQ(exported, utf8);
}

// Loading must refuse two kinds of file, each with its own message, and leave the window without a
// loaded text.
TEST_F(WindowTest, LoadRefusesTheContainerAndBinaries) {
    // writeContainer writes to programPath plus ".txt", which is velumo1.txt in the temporary
    // folder.
    writeContainer({"geheim"});
    readyForm();
    // Ten bytes with an explicit length, since they hold zero bytes; the second expected message
    // gives zero bytes as the reason for refusing.
    const QString binary = writeFile(QStringLiteral("ls"), std::string("\x7F"
                                                                       "ELF\2\1\1\0\0\0",
                                                                       10));
    // One load attempt per name, in this order, so errors[0] belongs to the container and
    // errors[1] to the binary.
    for (const QString& name : {dir.filePath(QStringLiteral("velumo1.txt")), binary}) {
        dialog->answers.push_back(name);
        click("loadButton");
    }
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], u"Die Datei "_qs + dir.filePath(QStringLiteral("velumo1.txt")) +
                             u" ist der verschlüsselte Container dieses Programms, kein Klartext; "
                             u"sie wird mit „Editieren“ oder „Ansehen“ geöffnet."_qs);
    EXPECT_EQ(errors[1],
              u"Die Datei "_qs + binary +
                  u" ist keine Textdatei (sie enthält Nullbytes) und wird nicht geladen."_qs);
    // Nothing was loaded, so Save stays hidden and Load is still offered.
    EXPECT_FALSE(control("saveButton")->isVisible());
    EXPECT_TRUE(control("loadButton")->isVisible());
}

// The container reached by other paths must still be recognised: a hard link, a path through a
// subfolder and "..", and a symbolic link when one can be made. A comparison of path strings alone
// would miss all of these.
TEST_F(WindowTest, ExportRefusesTheContainerUnderEachOfItsNames) {
    writeContainer({"geheim"});
    const QString container = dir.filePath(QStringLiteral("velumo1.txt"));
    const std::string old = readFile(container);
    // The subfolder has to exist for "unter/../velumo1.txt" to resolve.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("unter")));
    std::filesystem::create_hard_link(
        container.toStdU16String(), dir.filePath(QStringLiteral("zweitname.txt")).toStdU16String());
    QStringList names = {container, dir.filePath(QStringLiteral("zweitname.txt")),
                         dir.filePath(QStringLiteral("unter/../velumo1.txt"))};
    // A symbolic link too, where the system lets this user make one (Windows: administrators).
    const QString link = dir.filePath(QStringLiteral("verweis.txt"));
    // The error_code overload reports failure instead of throwing, so a system that refuses the
    // link only drops it from the list.
    std::error_code noLink;
    std::filesystem::create_symlink(container.toStdU16String(), link.toStdU16String(), noLink);
    if (!noLink) names.append(link);
    readyForm();
    click("editButton");
    for (const QString& name : names) {
        dialog->answers.push_back(name);
        click("exportButton");
    }
    // One refusal per name: 3 names, or 4 when the symbolic link was made.
    ASSERT_EQ(errors.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        EXPECT_EQ(errors[i], u"Die Datei "_qs + names[i] +
                                 u" ist der Container, in dem dieses Programm den "
                                 u"verschlüsselten Text aufbewahrt; der Klartext wird nicht "
                                 u"darin gespeichert, sonst ginge der verschlüsselte Text "
                                 u"verloren. Bitte einen anderen Dateinamen wählen."_qs);
    }
    // No question about replacing an existing file was asked, so the refusal comes before that
    // question.
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(readFile(container), old);
    EXPECT_TRUE(control("exportButton")->isVisible());
}

// Even before the container exists, its future path is refused as an export target, and no file is
// created there.
TEST_F(WindowTest, ExportRefusesThePlaceOfAContainerNotSavedYet) {
    loadedForm("Text");
    dialog->answers.push_back(dir.filePath(QStringLiteral("velumo1.txt")));
    click("exportButton");
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("velumo1.txt"))));
}

// The first export is answered "no" to replacing and leaves the file as it was. The second finds
// answers empty, so askQuestion answers yes and the file is replaced.
TEST_F(WindowTest, ExportAsksBeforeReplacingAnotherFileInASaveDialog) {
    const QString out = writeFile(QStringLiteral("out.txt"), "alt");
    loadedForm("neu");
    answers = {false};
    dialog->answers.push_back(out);
    click("exportButton");
    EXPECT_EQ(questions, QStringList{u"Die Datei "_qs + out +
                                     u" gibt es schon. Soll sie durch den Klartext ersetzt "
                                     u"werden?"_qs});
    EXPECT_EQ(readFile(out), "alt");

    dialog->answers.push_back(out);
    click("exportButton");
    EXPECT_EQ(readFile(out), "neu");
    // Three dialog runs are recorded: first the load in loadedForm, which is not a saving dialog,
    // then the two exports. The third run starts with the name chosen in the second.
    EXPECT_EQ(dialog->savings, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(dialog->startNames[2], out);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// Save must ask before writing a container whose size may exceed a gigabyte. The answer "no"
// leaves no file and keeps Save offered.
TEST_F(WindowTest, ContainerAboveAGigabyteIsSavedOnlyWhenConfirmed) {
    // 400 lines padded to 20,000 characters: a block of 8 million characters.
    std::string text(20'000, 'w');
    // One line of 20,000 characters followed by 400 short lines.
    for (int k = 0; k < 400; ++k) text += "\r\nkurz";
    loadedForm(text);
    answers.push_back(false);
    click("saveButton");
    ASSERT_EQ(questions.size(), 1);
    // Only the start "1," and the ending are checked, so the exact decimals of the size do not
    // matter.
    EXPECT_TRUE(questions[0].startsWith(u"Der Container wird bis zu 1,"_qs));
    EXPECT_TRUE(questions[0].endsWith(u" GB groß. Soll er trotzdem gespeichert werden?"_qs));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("velumo1.txt"))));
    EXPECT_TRUE(control("saveButton")->isVisible());
    EXPECT_TRUE(errors.isEmpty());
}

// What needs small filesystems and address-space limits of Linux.
#if !defined(_WIN32)
// The program in a folder of its own on a small filesystem.
class SmallDiskTest : public WindowTest {
public:
    // Moves the program into a folder holding a 256 KB tmpfs, so the container lands there.
    // Mounting needs privileges; without them the test is skipped. The old container is written
    // before any window exists.
    void SetUp() override {
        WindowTest::SetUp();
        folder = dir.filePath(QStringLiteral("klein"));
        ASSERT_TRUE(QDir().mkpath(folder));
        if (::mount("tmpfs", folder.toUtf8().constData(), "tmpfs", 0, "size=256k") != 0) {
            GTEST_SKIP() << "mounting a small filesystem needs root";
        }
        mounted = true;
        programPath = folder + u"/velumo1"_qs;
        std::ofstream(containerPath().toStdString(), std::ios::binary) << old;
    }
    void TearDown() override {
        // The base TearDown destroys the window first, and MNT_DETACH detaches the filesystem even
        // if something still holds it.
        WindowTest::TearDown();
        if (mounted) ::umount2(folder.toUtf8().constData(), MNT_DETACH);
    }
    QString containerPath() const { return folder + u"/velumo1.txt"_qs; }
    // Lists hidden files as well, so any file a save left behind is caught.
    QStringList entries() const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QString folder;
    bool mounted = false;
    const std::string old = "alter Container\r\n";
};

// A save that cannot fit must fail before it writes anything: the old container keeps its bytes,
// no other file remains in the folder, and Save is still offered.
TEST_F(SmallDiskTest, SaveThatCannotFitWritesNothing) {
    loadedForm(std::string(3000, 'x') + "\r\nkurz\r\n");
    click("saveButton");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(u"Der Container braucht bis zu "_qs))
        << errors[0].toStdString();
    EXPECT_TRUE(
        errors[0].endsWith(u" frei; es wurde nichts gespeichert, der bisherige Container "
                           u"ist unverändert."_qs));
    // The free space of the 256 KB filesystem, less what the old container takes, appears as "0,2
    // MB" with a German decimal comma.
    EXPECT_TRUE(errors[0].contains(u"im Ordner "_qs + folder + u" sind aber nur 0,2 MB"_qs));
    EXPECT_EQ(readFile(containerPath()), old);
    EXPECT_EQ(entries(), QStringList{u"velumo1.txt"_qs});
    EXPECT_TRUE(control("saveButton")->isVisible());
    // The password still holds the 7 characters of kCode after the failed save.
    EXPECT_EQ(form->password()->Count(), 7);
}

// A 100,000-byte text could never fit on the 256 KB filesystem, so the load refuses it at once and
// no Save is offered.
TEST_F(SmallDiskTest, LoadOfATextThatCouldNeverBeSavedIsRefused) {
    readyForm();
    dialog->answers.push_back(writeFile(QStringLiteral("gross.txt"), std::string(100'000, 'x')));
    click("loadButton");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(u" ist zu groß, um je gespeichert zu werden"_qs))
        << errors[0].toStdString();
    EXPECT_FALSE(control("saveButton")->isVisible());
}

// Limits the address space to what the process uses now and room more.
void limitAddressSpace(rlim_t room) {
    // The first field of /proc/self/statm is the process's total size in pages, which times the
    // page size gives bytes. The soft limit becomes that plus room, or is lifted for
    // RLIM_INFINITY. The hard limit stays infinite so the limit can be raised again later.
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const auto used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlimit limit{room == RLIM_INFINITY ? RLIM_INFINITY : used + room, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);
}

// Runs in a child process whose exit code carries the verdict. Under the limit, the load must be
// refused with a memory estimate for the 64 MB file, and the edit of the 8 GB container must stop
// with the out-of-memory message.
TEST_F(WindowTest, RunningOutOfMemorySaysSo) {
    // A container followed by a hole of 8 GB: a body that long decodes to more than 16 MB,
    // which the edit sets room aside for before it reads on.
    writeContainer({"kurz"});
    ASSERT_TRUE(QFile::resize(dir.filePath(QStringLiteral("velumo1.txt")), qint64{8} << 30));
    const auto underLimit = [&] {
        readyForm();
        dialog->answers.push_back(
            writeFile(QStringLiteral("gross.txt"), std::string(64 << 20, 'x')));
        // 16 << 20 allows 16 MiB above what the process uses at this point.
        limitAddressSpace(16 << 20);
        click("loadButton");
        click("editButton");
        // Lifted before the expected strings are built and printed, so that those steps are not
        // the ones that run out of memory.
        limitAddressSpace(RLIM_INFINITY);
        const QString refused =
            u"Zum Laden der Datei "_qs + dir.filePath(QStringLiteral("gross.txt")) +
            u" braucht es etwa 234,9 MB Arbeitsspeicher, verfügbar sind aber nur "_qs;
        const QString outOfMemory =
            u"Der Arbeitsspeicher hat nicht ausgereicht; der Befehl wurde abgebrochen, der "
            u"Container ist unverändert."_qs;
        const bool said =
            errors.size() == 2 && errors[0].startsWith(refused) && errors[1] == outOfMemory;
        std::fprintf(stderr, "%s\n", errors.join(u'|').toUtf8().constData());
        // _Exit ends the child at once, without destructors or atexit handlers. Status 0 means
        // both messages were exactly as expected.
        std::_Exit(said ? 0 : 1);
    };
    // A fresh process: a forked one would lack the painting threads it waits for.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern accepts any stderr output, so only the exit code decides the result.
    EXPECT_EXIT(underLimit(), ::testing::ExitedWithCode(0), "");
}

#endif

}  // namespace
}  // namespace velumo::ui::testing
