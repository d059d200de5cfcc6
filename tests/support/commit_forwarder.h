#pragma once
#include <QByteArray>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A TCP forwarder on 127.0.0.1 between the program's connections and the MariaDB server that can
// lose one statement the way a broken network does: before the server sees it, or after the
// server ran it and answered (the answer is dropped). Either way the connection is cut both ways
// at that moment. It reads the client's packets (plain protocol: no TLS, no compression) to find
// the statement.
class CommitForwarder {
 public:
  enum class Loss {
    StatementBeforeServer,  // never forwarded: the server rolls back what the connection held
    AnswerAfterServer,      // forwarded, the server's answer read and thrown away
  };

  explicit CommitForwarder(unsigned server_port);  // throws std::runtime_error
  ~CommitForwarder();
  CommitForwarder(const CommitForwarder&) = delete;
  CommitForwarder& operator=(const CommitForwarder&) = delete;

  unsigned port() const { return port_; }

  // The next statement, on any connection, whose text begins with `statement` (letter case and
  // leading blanks aside) is lost as `loss` says; later ones pass. With `then_refuse`, every
  // connection made after the loss is cut at once until admit(): a server that stays out of
  // reach.
  void arm(Loss loss, const QByteArray& statement = "COMMIT", bool then_refuse = false);
  void disarm();
  void admit();
  // How many statements were lost so far.
  int losses() const { return losses_; }

 private:
  void accept_loop();
  void forward(int client, int server);
  // Whether this packet of the client is the statement armed for; disarms when it is.
  bool take_armed(const QByteArray& packet, Loss* loss);
  unsigned server_port_;
  int listener_ = -1;
  unsigned port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> refusing_{false};
  std::atomic<int> losses_{0};
  std::mutex mutex_;
  bool armed_ = false;
  Loss loss_ = Loss::AnswerAfterServer;
  QByteArray statement_;
  bool then_refuse_ = false;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};
