/*
 * Asks whether to quit and, on yes, shows a farewell that leaves by exception rather than by
 * returning a next screen.
 */
#include "flow/quit_screens.h"

#include "battle/yes_no.h"

namespace flow {

namespace {

using display::Ending;

}  // namespace

ScreenId quit_confirmation(display::Display& d) {
  d.clear();
  d.set_colours(15, 0);
  d.locate(10, 20);
  d.print_text("Are you sure you want to quit <y/n>?", Ending::EndLine);
  return battle::read_yes_or_no(d) ? ScreenId::ClosingScreen : ScreenId::TitleMenu;
}

void closing_screen(display::Display& d) {
  // No background of its own: both ways here last set it to black.
  d.clear();
  d.locate(5, 1);
  // Passing nullopt changes the ink and keeps the background.
  d.set_colours(5, std::nullopt);
  d.print_text("              Thank you for playing MURGOLAX.", Ending::EndLine);
  d.print_text("              A tank duel for two players on one keyboard.", Ending::EndLine);
  // An empty text draws no cell and only moves the cursor down; counting from row 5, the project
  // lines start on row 14.
  d.print_text("", Ending::EndLine);
  d.set_colours(2, std::nullopt);
  d.print_text("              Share it with friends and come back for a rematch.", Ending::EndLine);
  d.print_text("              Goodbye, and keep your armour up!", Ending::EndLine);
  d.print_text("", Ending::EndLine);
  d.set_colours(14, std::nullopt);
  d.print_text("", Ending::EndLine);
  d.print_text("", Ending::EndLine);
  d.print_text("", Ending::EndLine);
  d.print_text("                                  MURGOLAX project", Ending::EndLine);
  d.print_text("                            Made for one keyboard and two players",
               Ending::EndLine);
  d.print_text("                                 Fire beams, dodge barriers", Ending::EndLine);
  d.print_text("                              Five rounds make a match", Ending::EndLine);

  // The frame string draws in the line's colour 4: setting the text colour
  // leaves the drawing colour alone.
  d.line(1, 1, 639, 1, 4);
  // Continues from the end of the line at (639, 1): down 300, left 639 and up 300, which closes
  // the frame.
  d.draw_macro("D300 L639 U300");

  d.set_colours(11, std::nullopt);
  d.locate(23, 1);
  d.print_text("Press any key to continue.....", Ending::EndLine);
  while (d.read_key().empty()) {
  }
  // Resets the keyboard and closes the platform before throwing ProgramEnd, so nothing may be
  // drawn after this call.
  d.end_program();
}

}  // namespace flow
