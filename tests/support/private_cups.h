#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>
#include <thread>

// A CUPS server of one test's own: `cupsd -f` with its configuration, spool, cache and logs in
// a temporary folder, listening only on a Unix socket there. While it lives, CUPS_SERVER points
// the process (and the CUPS tools it runs) at it, and CUPS_SERVERROOT and HOME at a private
// client folder, so a default printer chosen in a test never reaches the machine's lpoptions.
// The machine's own CUPS server, if any, is never asked anything.
class PrivateCups {
 public:
  PrivateCups();  // never throws: ok() says whether the server answers, reason() why not
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  bool ok() const { return ok_; }
  QString reason() const { return reason_; }

  // A raw queue (no driver) whose device is a receipt printer on 127.0.0.1:port.
  bool add_raw_queue(const QString& name, quint16 port);
  // Runs a CUPS tool (lpstat, cupsdisable …) against this server and returns what it printed;
  // *ok says whether it succeeded.
  QString tool(const QString& program, const QStringList& args, bool* ok = nullptr) const;
  // The default destination as `lpstat -d` reports it; empty for none.
  QString reported_default() const;
  QString error_log() const;

 private:
  QTemporaryDir dir_;
  qint64 pid_ = 0;
  bool ok_ = false;
  QString reason_;
  QList<std::pair<QByteArray, QByteArray>> saved_env_;
};

// Stands in for a network receipt printer: accepts connections on 127.0.0.1 and keeps every
// connection's bytes, each connection a job, read on a thread of its own.
class ReceiptListener {
 public:
  ReceiptListener();
  ~ReceiptListener();
  ReceiptListener(const ReceiptListener&) = delete;
  ReceiptListener& operator=(const ReceiptListener&) = delete;

  quint16 port() const { return port_; }
  // The jobs received so far, after waiting up to timeout_ms for at least `count` of them.
  QList<QByteArray> wait_for(int count, int timeout_ms = 20000);

 private:
  void serve();
  int socket_ = -1;
  quint16 port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  QList<QByteArray> jobs_;
};

// A port on 127.0.0.1 where nothing listens: a printer that refuses every connection.
quint16 refusing_port();

// The text of a PDF given as bytes (pdftotext -layout), pages split at form feeds.
QStringList pdf_pages(const QByteArray& pdf);
