// Prints the page's controls table (controls_table.h), run under node by the
// page's build, which keeps it as controls_table.js beside the page.
#include <cstdio>

#include "app/web/controls_table.h"

int main() {
  const std::string table = app::controls_table_js();
  return std::fwrite(table.data(), 1, table.size(), stdout) == table.size() ? 0 : 1;
}
