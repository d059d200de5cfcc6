/*
 * Tests the card reader calls (open, version, read a number, write a block, close) against two
 * readers: a simulated one whose card is a file in the run folder, and one held in memory. Each
 * test picks the process-wide reader with set_card_reader, or keeps the default that init_statics
 * sets up. Other tests cover the worker that opens the reader away from a window and reports back
 * on the window's thread, and check that ending a window or the program never waits on a reader
 * that hangs. The last tests run the card command that lays, shows and removes the simulated card,
 * both in-process and as an installed executable beside the program.
 */
#include <QApplication>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "core/state/card_command.h"
#include "core/state/card_reader_calls.h"
#include "core/state/owned_threads.h"
#include "core/state/program_state.h"
#include "memory_card_reader.h"
#include "run_folder.h"
#include "simulated_card_reader.h"

namespace {

class CardReaderTest : public ::testing::Test {
 protected:
  // Each test gets a new temporary run folder and new statics, so a reader chosen by one test
  // never reaches the next.
  void SetUp() override {
    folder = std::make_unique<TempRunFolder>();
    init_statics();
  }
  // Statics are freed before the folder goes, the reverse of SetUp.
  void TearDown() override {
    free_statics();
    folder.reset();
  }
  std::unique_ptr<TempRunFolder> folder;
};

// Builds a whole card of zero bytes and overwrites the start of the number block. For "556677",
// six bytes are written and the block's other ten stay zero, which ends the text on reading.
QByteArray card_with_number(const QByteArray& number_block) {
  QByteArray card(kCardBlockSize * kCardBlockCount, '\0');
  card.replace(kCardNumberBlock * kCardBlockSize, number_block.size(), number_block);
  return card;
}

// The two readers the program can be given, each with a way to lay a card on it.
struct ReaderKind {
  const char* name;
  std::function<std::shared_ptr<CardReader>(const QString& run_folder)> make;
  std::function<void(CardReader&, const QByteArray& card)> put;
};

const ReaderKind kReaders[] = {
    {"simulated",
     [](const QString& run_folder) {
       return std::make_shared<SimulatedCardReader>(simulated_card_folder(run_folder));
     },
     [](CardReader& reader, const QByteArray& card) {
       // The simulated reader's card is a file, so writing that file lays a card and its contents
       // are the card's blocks.
       QFile file(static_cast<SimulatedCardReader&>(reader).card_file());
       ASSERT_TRUE(file.open(QIODevice::WriteOnly));
       file.write(card);
     }},
    {"memory", [](const QString&) { return std::make_shared<MemoryCardReader>(); },
     [](CardReader& reader, const QByteArray& card) { static_cast<MemoryCardReader&>(reader).put_card(card); }},
};

}  // namespace

// The limit is the sixteen bytes of one block. Eight Chinese characters fit and nine do not, so
// each of those characters takes two bytes.
TEST(CardLayout, NumberBlocksAreTextThenZeroBytesAndNeverCut) {
  struct Case {
    QString number;
    bool fits;
  } cases[] = {{"", true}, {"20141231", true}, {"张三01", true}, {"1234567890123456", true},
               {"12345678901234567", false}, {"八个汉字八个汉字", true}, {"九个汉字九个汉字九", false}};
  for (const Case& c : cases) {
    const auto block = card_number_block(c.number);
    ASSERT_EQ(block.has_value(), c.fits) << c.number;
    if (!block) continue;
    EXPECT_EQ(block->size(), kCardBlockSize);
    EXPECT_EQ(card_number_from_block(*block), c.number);
  }
  EXPECT_EQ(card_number_from_block(QByteArray(16, '\0')), "");
  // Reading stops at the first zero byte: "88\0" "99" reads as "88".
  EXPECT_EQ(card_number_from_block(QByteArray("88\0" "99", 5)), "88");
}

TEST_F(CardReaderTest, BothReadersTellNoCardFromFailureAndKeepWhatIsWritten) {
  // Every check runs against both readers, so both must give the same codes for the same cases.
  for (const ReaderKind& kind : kReaders) {
    SCOPED_TRACE(kind.name);
    set_card_reader(kind.make(folder->path()));
    const int handle = open_card_reader();
    ASSERT_NE(handle, 0);
    EXPECT_FALSE(get_card_reader_version(handle).isEmpty());

    // The buffer is filled with spaces first, so the test can see that a no-card read leaves it
    // untouched.
    QString buffer = QString(16, ' ');
    EXPECT_EQ(read_card_number(handle, kCardNumberBlock, &buffer), kCardNoCard);
    EXPECT_EQ(buffer, QString(16, ' ')) << "no card leaves the buffer as it was";
    EXPECT_EQ(write_card_block(handle, kCardNumberBlock, "1"), kCardNoCard);

    kind.put(*current_card_reader(), QByteArray(kCardBlockSize * kCardBlockCount, '\0'));
    EXPECT_EQ(read_card_number(handle, kCardNumberBlock, &buffer), kCardDone);
    EXPECT_EQ(buffer, "") << "a blank card reads as the empty number";

    // The issue block is written first and read at the end, which shows that later writes to the
    // number block do not reach it.
    EXPECT_EQ(write_card_block(handle, kCardIssueBlock, "1234567890123456"), kCardDone);
    EXPECT_EQ(write_card_block(handle, kCardNumberBlock, "1234567890123456"), kCardDone);
    EXPECT_EQ(read_card_number(handle, kCardNumberBlock, &buffer), kCardDone);
    EXPECT_EQ(buffer, "1234567890123456") << "sixteen bytes read back whole";
    EXPECT_EQ(write_card_block(handle, kCardNumberBlock, "12345678901234567"), kCardTooLong);
    EXPECT_EQ(write_card_block(handle, kCardNumberBlock, "短号"), kCardDone);
    EXPECT_EQ(read_card_number(handle, kCardNumberBlock, &buffer), kCardDone);
    EXPECT_EQ(buffer, "短号") << "a shorter number leaves no tail of the longer one";
    EXPECT_EQ(read_card_number(handle, kCardIssueBlock, &buffer), kCardDone);
    EXPECT_EQ(buffer, "1234567890123456");

    // A reader that was not opened, or a block that is not on the card, fails without reading.
    buffer = "unchanged";
    // Handle 0 stands for a reader that was never opened. kCardBlockCount is one past the last
    // block index.
    EXPECT_EQ(read_card_number(0, kCardNumberBlock, &buffer), kCardFailed);
    EXPECT_EQ(read_card_number(handle, kCardBlockCount, &buffer), kCardFailed);
    EXPECT_EQ(write_card_block(0, kCardNumberBlock, "1"), kCardFailed);
    EXPECT_EQ(buffer, "unchanged");
    close_card_reader(handle);
  }
}

TEST_F(CardReaderTest, SimulatedCardIsTheRunFolderFileAndADamagedFileIsNotAbsent) {
  // Without set_card_reader, the reader init_statics installs reads card/card.bin in the run
  // folder.
  const int handle = open_card_reader();  // the default: the run folder's simulated reader
  EXPECT_EQ(handle, SimulatedCardReader::kHandle);
  EXPECT_EQ(get_card_reader_version(handle), SimulatedCardReader::kVersion);
  QFile file(folder->file("card/card.bin"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(card_with_number("556677"));
  file.close();
  QString buffer;
  EXPECT_EQ(read_card_number(handle, kCardNumberBlock, &buffer), kCardDone);
  EXPECT_EQ(buffer, "556677");

  // A file cut to 100 bytes is shorter than a whole card. It must give kCardFailed, not
  // kCardNoCard, and writing must leave its size alone.
  ASSERT_TRUE(file.resize(100));
  EXPECT_EQ(read_card_number(handle, kCardNumberBlock, &buffer), kCardFailed);
  EXPECT_EQ(write_card_block(handle, kCardNumberBlock, "1"), kCardFailed);
  EXPECT_EQ(file.size(), 100) << "a damaged card is not rewritten";
}

TEST_F(CardReaderTest, StartWorkerReportsOnTheWindowThreadAndBeepsOnlyWhenTheReaderAnswers) {
  struct Case {
    QString version;
    QStringList texts;
    QList<int> beeps;
  } cases[] = {{"V3.1", {"读卡器初始化成功", "设备版本信息：V3.1"}, {10}},
               {"", {"读卡器初始化失败"}, {}},
               {QString(18, ' '), {"读卡器初始化成功", "设备版本信息：" + QString(18, ' ')}, {10}}};
  for (const Case& c : cases) {
    auto reader = std::make_shared<MemoryCardReader>();
    reader->set_version(c.version);
    set_card_reader(reader);
    QObject window;
    QStringList shown;
    int opened = -1;
    bool off_thread = false;
    CardReaderStartReport report;
    report.opened = [&](int handle) {
      opened = handle;
      // Each callback records whether it ran off the application thread; the test expects this
      // never to happen.
      off_thread |= QThread::currentThread() != qApp->thread();
    };
    report.show = [&](const QString& text) {
      shown << text;
      off_thread |= QThread::currentThread() != qApp->thread();
    };
    // The baseline count of reader holders. The worker's copy raises it, and the count falls back
    // only when the worker ends.
    const long holders = reader.use_count();
    ASSERT_TRUE(start_card_reader_worker(&window, report));
    // The worker holds the reader until it ends; what it posted before has then been posted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reader.use_count() == holders; }, 5000)) << "the worker ends";
    // Runs the calls the worker posted to the window's thread, so their effects can be checked.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(opened, MemoryCardReader::kHandle);
    EXPECT_EQ(shown, c.texts);
    EXPECT_EQ(reader->beeps(), c.beeps);
    EXPECT_EQ(reader->open_count(), 1);
    EXPECT_FALSE(off_thread);
  }
}

// The window is destroyed before the worker reports. Posted calls must then be dropped, even
// though the reader still beeps.
TEST_F(CardReaderTest, StartWorkerSaysNothingToAWindowThatIsGone) {
  auto reader = std::make_shared<MemoryCardReader>();
  set_card_reader(reader);
  bool called = false;
  const long holders = reader.use_count();
  {
    QObject window;
    CardReaderStartReport report;
    report.opened = [&](int) { called = true; };
    report.show = [&](const QString&) { called = true; };
    ASSERT_TRUE(start_card_reader_worker(&window, report));
  }
  // The beep shows the worker reached the reader after the window was gone.
  EXPECT_TRUE(QTest::qWaitFor([&] { return reader->beeps().size() == 1; }, 5000));
  // The worker has ended once it lets go of the reader; every call it posted to the window is
  // run then.
  EXPECT_TRUE(QTest::qWaitFor([&] { return reader.use_count() == holders; }, 5000));
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(called);
}

// A reader whose open() answers only once the test lets it.
class StuckReader : public MemoryCardReader {
 public:
  // open() blocks until the test fulfils the promise, standing in for a reader that does not
  // answer.
  explicit StuckReader(std::shared_future<void> release) : release_(std::move(release)) {}
  int open() override {
    release_.wait();
    return MemoryCardReader::open();
  }

 private:
  std::shared_future<void> release_;
};

TEST_F(CardReaderTest, AWindowsOrTheProgramsEndNeverHangsOnAReaderThatDoesNotAnswer) {
  // One ending destroys the window and the other frees the program's statics; both must return
  // while open() is still blocked.
  const std::function<void(std::unique_ptr<QObject>&)> endings[] = {
      [](std::unique_ptr<QObject>& window) { window.reset(); },
      [](std::unique_ptr<QObject>&) { free_statics(); },
  };
  for (const auto& end : endings) {
    // The second ending freed the statics, so they are set up again before the next pass.
    if (!state_exists()) init_statics();
    std::promise<void> release;
    auto reader = std::make_shared<StuckReader>(release.get_future().share());
    set_card_reader(reader);
    const int before = owned_threads_running();
    bool called = false;
    auto window = std::make_unique<QObject>();
    CardReaderStartReport report;
    report.opened = [&](int) { called = true; };
    report.show = [&](const QString&) { called = true; };
    ASSERT_TRUE(start_card_reader_worker(window.get(), report));
    end(window);
    // Past its bound the worker is left inside the reader, holding only what it took along.
    EXPECT_EQ(owned_threads_running(), before + 1);
    window.reset();
    // Releasing the reader lets the stuck open() return, so the worker can finish and its count
    // drop back.
    release.set_value();
    EXPECT_TRUE(QTest::qWaitFor([&] { return owned_threads_running() == before; }, 5000));
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(called) << "a worker that was ended says nothing";
  }
}

TEST_F(CardReaderTest, CardCommandPutsShowsAndRemovesTheSimulatedCard) {
  struct Step {
    QStringList args;
    int code;
    QString output_contains;
  } steps[] = {
      {{"show"}, 3, "no card"},
      {{"put", "12345678901234567"}, 2, "longer than 16"},
      {{"show"}, 3, "no card"},
      {{"put", "8800123"}, 0, "8800123"},
      {{"show"}, 0, "card number: 8800123"},
      {{"put"}, 0, "blank"},
      {{"show"}, 0, "card number: \n"},
      {{"remove"}, 0, "no card"},
      {{"remove"}, 0, "no card"},
      {{"frobnicate"}, 2, "usage"},
      {{}, 2, "usage"},
  };
  for (const Step& step : steps) {
    QString output;
    QTextStream out(&output);
    EXPECT_EQ(run_card_command(step.args, folder->path(), out), step.code) << step.args.join(' ');
    out.flush();
    EXPECT_TRUE(output.contains(step.output_contains)) << step.args.join(' ') << ": " << output;
  }
  // What the command lays is what the program reads, blocks 2 and 9 alike.
  QString output;
  QTextStream out(&output);
  // --run-folder takes precedence over the folder argument, so "/nonexistent" is never used.
  ASSERT_EQ(run_card_command({"--run-folder", folder->path(), "put", "会员7"}, "/nonexistent", out), 0);
  const int handle = open_card_reader();
  QString number, issued;
  EXPECT_EQ(read_card_number(handle, kCardNumberBlock, &number), kCardDone);
  EXPECT_EQ(read_card_number(handle, kCardIssueBlock, &issued), kCardDone);
  EXPECT_EQ(number, "会员7");
  EXPECT_EQ(issued, "会员7");
}

TEST_F(CardReaderTest, TheInstalledCommandWorksBesideTheProgramInItsRunFolder) {
  // The command finds the card folder next to itself, as in a shop's run folder.
  const QString command = folder->file("rfcard");
  // Copies the built command into the temporary run folder. It is then run with no folder argument
  // and must find the card folder next to itself.
  ASSERT_TRUE(QFile::copy(QStringLiteral(BUFFETPOS_RUN_DIR) + "/rfcard", command));
  const auto run = [&](const QStringList& args) {
    QProcess p;
    p.start(command, args);
    EXPECT_TRUE(p.waitForFinished(10000));
    return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()));
  };
  EXPECT_EQ(run({"put", "8800123"}).first, 0);
  // The whole output of "show" is compared, including the trailing newline.
  EXPECT_EQ(run({"show"}), std::make_pair(0, QString("card number: 8800123\n")));
  QString number;
  EXPECT_EQ(read_card_number(open_card_reader(), kCardNumberBlock, &number), kCardDone);
  EXPECT_EQ(number, "8800123");
  EXPECT_EQ(run({"remove"}).first, 0);
  EXPECT_EQ(run({"show"}).first, 3);
}
