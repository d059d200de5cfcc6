#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The faults a load run was asked for, kind by kind, and the order they come in.
namespace load {

struct FaultFigures;

// One kind of fault: its names taking turns (a lost answer, then a lost COMMIT...), how many the
// run asked for, and how one is made.
struct FaultKind {
  QStringList turns;
  int count = 0;
  // Makes the fault named `turn`: empty when it was made, otherwise why not.
  std::function<QString(const QString& turn, FaultFigures& figures)> make;
};

struct PlannedFault {
  const FaultKind* kind;
  QString name;
};

// Every fault asked for, the kinds taking turns in the order given: one of each kind that has
// some left, then the next round.
std::vector<PlannedFault> fault_plan(const std::vector<FaultKind>& kinds);

}  // namespace load
