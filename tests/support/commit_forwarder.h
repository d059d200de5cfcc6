#pragma once
#include <QByteArray>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// A TCP forwarder on 127.0.0.1 between the program's connections and the MariaDB server that can
// lose one statement the way a broken network does: before the server sees it, or after the
// server ran it and answered (the answer is dropped), or held back past the client's read
// time-out and handed on late. It reads the client's packets (plain protocol: no TLS, no
// compression) to find the statement. Like a NAT or a proxy it reaches the server from a port of
// its own: the server never sees the client's port.
class CommitForwarder {
 public:
  enum class Loss {
    StatementBeforeServer,  // never forwarded: the server rolls back what the connection held
    AnswerAfterServer,      // forwarded, the server's answer read and thrown away
    // Held `hold_ms` with the server's side of the connection left open (the client gives up
    // meanwhile), then forwarded and its answer thrown away: the server runs it unless the
    // session was ended in the meantime.
    HeldThenForwarded,
    // The path dies at this statement: it and everything after it on that connection are lost
    // both ways, and neither side's socket is closed (nor its close passed on) while the
    // forwarder lives, as a till out of range or a hop that lost the connection does: the
    // server's session stays as it was.
    PathDropped,
  };

  explicit CommitForwarder(unsigned server_port);  // throws std::runtime_error
  ~CommitForwarder();
  CommitForwarder(const CommitForwarder&) = delete;
  CommitForwarder& operator=(const CommitForwarder&) = delete;

  unsigned port() const { return port_; }

  // The next statement, on any connection, whose text begins with `statement` (letter case and
  // leading blanks aside) is lost as `loss` says; later ones pass. With `then_refuse`, every
  // connection made after the loss is cut at once until admit(): a server that stays out of
  // reach. `hold_ms` is how long a HeldThenForwarded statement is held.
  void arm(Loss loss, const QByteArray& statement = "COMMIT", bool then_refuse = false, int hold_ms = 0);
  void disarm();
  void admit();
  // How many statements were lost so far (a held one from the moment it is held).
  int losses() const { return losses_; }
  // How many held statements are done with: handed on to the server and its answer (or the
  // closed connection) back.
  int handed_on() const { return handed_on_; }
  // When the last statement was lost (steady clock), for the times measured from it.
  std::chrono::steady_clock::time_point lost_at() const;

 private:
  void accept_loop();
  void forward(int client, int server);
  // Whether this packet of the client is the statement armed for; disarms when it is.
  bool take_armed(const QByteArray& packet, Loss* loss, int* hold_ms);
  unsigned server_port_;
  int listener_ = -1;
  unsigned port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> refusing_{false};
  std::atomic<int> losses_{0};
  std::atomic<int> handed_on_{0};
  mutable std::mutex mutex_;
  bool armed_ = false;
  Loss loss_ = Loss::AnswerAfterServer;
  QByteArray statement_;
  bool then_refuse_ = false;
  int hold_ms_ = 0;
  std::chrono::steady_clock::time_point lost_at_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};
