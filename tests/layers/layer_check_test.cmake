# The layer check on a small tree: the tree as it is passes; each wrong include, and each
# statement text or statement run added to a window file, fails the check with the file, the
# line and the rule it breaks.
#   cmake -DCHECKER=check_layers.cmake -DTREE=tree -DWORK=scratch -P layer_check_test.cmake
file(REMOVE_RECURSE "${WORK}")
file(COPY "${TREE}/" DESTINATION "${WORK}")

function(run_check out_code out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${WORK} -DSTAMP=${WORK}/checked -P ${CHECKER}
    RESULT_VARIABLE code OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out_code} ${code} PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

run_check(code text)
if(NOT code EQUAL 0 OR NOT EXISTS "${WORK}/checked")
  message(FATAL_ERROR "the sound tree was refused:\n${text}")
endif()

set(windows_hold "buffetpos_frontdesk holds windows, which reach the database only through the stores")
set(backoffice_holds "buffetpos_backoffice holds windows, which reach the database only through the stores")
set(stores_see "buffetpos_frontdesk_stores sees only buffetpos_frontdesk_stores, buffetpos_data, buffetpos_shared, buffetpos_platform")
# file | the line written as its second line (no ";": the cases are a list) | the fault reported
set(cases
  "frontdesk/stores/upward.cpp" "#include \"backoffice/stores/member_store.h\""
    "frontdesk/stores/upward.cpp:2: backoffice/stores/member_store.h belongs to buffetpos_backoffice_stores, and ${stores_see}"
  "frontdesk/stores/hooks.cpp" "#include \"core/shell/main_pages.h\""
    "frontdesk/stores/hooks.cpp:2: core/shell/main_pages.h belongs to buffetpos_shell, and ${stores_see}"
  "frontdesk/stores/widget.h" "#include <QtWidgets/QWidget>"
    "frontdesk/stores/widget.h:2: QtWidgets/QWidget is a header of QtWidgets, and buffetpos_frontdesk_stores is widget-free"
  "core/state/picture.cpp" "  #  include <QtGui/QPixmap>"
    "core/state/picture.cpp:2: QtGui/QPixmap is a header of QtGui, and buffetpos_data is widget-free"
  "backoffice/stores/print.cpp" "#include <QtPrintSupport/QPrinter>"
    "backoffice/stores/print.cpp:2: QtPrintSupport/QPrinter is a header of QtPrintSupport, and buffetpos_backoffice_stores is widget-free"
  "frontdesk/stores/form.cpp" "#include \"ui_FloorPage.h\""
    "frontdesk/stores/form.cpp:2: ui_FloorPage.h is a generated form, and buffetpos_frontdesk_stores is widget-free"
  "frontdesk/stores/by_name.cpp" "#include \"update_window.h\""
    "frontdesk/stores/by_name.cpp:2: updater/update_window.h belongs to buffetpos_updater, and ${stores_see}"
  "core/database/climb.cpp" "#include \"../../frontdesk/stores/order_store.h\""
    "core/database/climb.cpp:2: frontdesk/stores/order_store.h belongs to buffetpos_frontdesk_stores, and buffetpos_data sees only buffetpos_data, buffetpos_shared, buffetpos_platform"
  "core/kit/sideways.cpp" "#include \"frontdesk/stores/order_store.h\""
    "core/kit/sideways.cpp:2: frontdesk/stores/order_store.h belongs to buffetpos_frontdesk_stores, and buffetpos_kit sees only buffetpos_kit, buffetpos_data, buffetpos_shared, buffetpos_platform"
  "frontdesk/floor/typo.cpp" "#include \"frontdesk/floor/missing.h\""
    "frontdesk/floor/typo.cpp:2: frontdesk/floor/missing.h is no file of the sources"
  # A window file holds no statement text and runs none.
  "frontdesk/floor/reads.cpp" "  const auto rows = list_rows(QStringLiteral(\"SELECT id,名称 FROM `桌台` where 区位=?\"))"
    "frontdesk/floor/reads.cpp:2: \"SELECT id,名称 FROM `桌台` where 区位=?\" is a statement, and ${windows_hold}"
  "backoffice/settings/save.cpp" "  ok = write(\"update 设置 set 店名=? where id=1\", {name}) && ok"
    "backoffice/settings/save.cpp:2: \"update 设置 set 店名=? where id=1\" is a statement, and ${backoffice_holds}"
  "core/shell/login.cpp" "  result = c->query(account_sql, {name})"
    "core/shell/login.cpp:2: ->query( runs SQL text, and buffetpos_shell holds windows, which reach the database only through the stores"
  "core/kit/list.cpp" "  rows = db::read_list(conn, \"会员\", columns, tail)"
    "core/kit/list.cpp:2: read_list( runs SQL text, and buffetpos_kit holds windows, which reach the database only through the stores"
  "frontdesk/payment/member.cpp" "  const QString sql = \"delete from 会员\""
    "frontdesk/payment/member.cpp:2: \"delete from 会员\" is a statement, and ${windows_hold}"
)
# Writes the fault into the file after a first line and runs the check, which must fail saying
# `expected`; a failure of this test is added to `failures` otherwise.
set(failures)
function(expect_refusal file fault expected)
  file(WRITE "${WORK}/${file}" "// a fault\n${fault}\n")
  file(REMOVE "${WORK}/checked")
  run_check(code text)
  file(REMOVE "${WORK}/${file}")
  string(FIND "${text}" "${expected}" at)
  if(code EQUAL 0 OR at EQUAL -1 OR EXISTS "${WORK}/checked")
    list(APPEND failures "${file}: expected a failure saying\n  ${expected}\ngot (exit ${code}):\n${text}")
    set(failures "${failures}" PARENT_SCOPE)
  endif()
endfunction()
while(cases)
  list(POP_FRONT cases file include expected)
  expect_refusal("${file}" "${include}" "${expected} (layer table: cmake/layers.cmake)")
endwhile()
# A control found by its name, in any spelling, fails the check at the call's line.
set(by_name_tail "finds a control by its name: reach it through its form's member or a typed accessor")
# file | its text after the first line (no semicolons: the cases are a list) | the fault reported
set(by_name_cases
  "frontdesk/payment/keys.cpp" "auto* back = window->findChild<QPushButton*>(\"清除按钮\")"
    "frontdesk/payment/keys.cpp:2: findChild<QPushButton*>(\"清除按钮\") ${by_name_tail}"
  "backoffice/goods/boxes.cpp" "int a = 0\nfor (auto* box : findChildren<QLineEdit*>(key)) box->clear()"
    "backoffice/goods/boxes.cpp:3: findChildren<QLineEdit*>(key)) box->clear() ${by_name_tail}"
  "core/shell/groups.cpp" "return findChild<QGroupBox*>(\n    \"分组\" + QString::number(n))"
    "core/shell/groups.cpp:2: findChild<QGroupBox*>(\"分组\" + QString::number(n)) ${by_name_tail}"
)
while(by_name_cases)
  list(POP_FRONT by_name_cases file body expected)
  expect_refusal("${file}" "${body}" "${expected}")
endwhile()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
