#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 in a thread of its own, serving files from memory.
// It honours single byte ranges (206 with Content-Range, 416 past the end), records every
// request with its headers in the order sent, and can be told to misbehave per path.
class TestHttpServer {
 public:
  enum class Mode {
    Normal,
    IgnoreRange,       // 200 with the whole file
    DropContentRange,  // 206 without Content-Range
    NotFound,          // 404 Not Found
    ServerError,       // 500 Internal Server Error, with the file as its body
    CutShort,          // 206 that announces its whole range but closes after half of it
    Stall,             // never answers (until the client goes away)
    ShiftedRange,      // 206 whose range starts one byte after the one asked for
  };
  struct Request {
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray header(const QByteArray& name) const;
  };

  TestHttpServer();
  ~TestHttpServer();

  QString url(const QByteArray& path) const;
  void serve(const QByteArray& path, const QByteArray& body);
  // From the request numbered `from` (counting from 0 per path) on, the path answers so.
  void set_mode(const QByteArray& path, Mode mode, int from = 0);
  std::vector<Request> requests() const;
  std::vector<Request> requests_for(const QByteArray& path) const;

 private:
  struct Behaviour {
    Mode mode = Mode::Normal;
    int from = 0;
  };
  void run();
  void handle(int client);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  QMap<QByteArray, QByteArray> files_;
  QMap<QByteArray, Behaviour> behaviours_;
  std::vector<Request> requests_;
  std::thread thread_;
};
