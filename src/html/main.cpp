// zelto-html: an ANSI bulletin, or any code page 437 ANSI file, as one web
// page that needs nothing else, for the board's web site. Its cells are
// those an 80-column BBS terminal shows (html/screen.hpp), its font its
// own (html/page.hpp), and the page replaces the old one whole, as zelto
// replaces its bulletins.
#include <string>
#include <string_view>

#include "html/ansi_file.hpp"
#include "html/page.hpp"
#include "html/page_output.hpp"
#include "html/screen.hpp"

namespace {

constexpr std::string_view kUsage = "Usage: zelto-html IN OUT\n";

constexpr std::string_view kHelp =
    "Usage: zelto-html IN OUT\n"
    "\n"
    "Makes one web page of the ANSI file IN (an ANSI bulletin of zelto, or any\n"
    "code page 437 ANSI file) as an 80-column BBS terminal shows it, its font\n"
    "within, and replaces the page OUT with it whole. - as IN reads standard\n"
    "input, as OUT writes standard output. IN is only read; an OUT that is IN\n"
    "is refused.\n"
    "\n"
    "Exit status: 0 once the page is in place; after a failure the error number\n"
    "NNN of the report \"Runtime error NNN at SSSS:FFOO.\" on standard output,\n"
    "which a line on standard error explains in words; 1 for wrong arguments.\n"
    "The whole story: man zelto-html\n";

// The name of the file, without its folders, for the title of a page
// whose file has none of its own.
std::string_view FileName(std::string_view path) {
  if (path == "-") return "standard input";
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zelto::html;
  StartProcess();
  if (argc == 2) {
    const std::string_view question = argv[1];
    if (question == "--help" || question == "-h") Answer(kHelp);
    if (question == "--version" || question == "-V") Answer("zelto-html " ZELTO_VERSION "\n");
  }
  if (argc != 3 || argv[1][0] == '\0' || argv[2][0] == '\0')
    Refuse(std::string("zelto-html: give the ANSI file and the page: ").append(kUsage), 1);

  static Screen screen;
  AnsiReader reader(screen);
  ReadAnsiFileInto(argv[1], reader);
  std::string page;
  page.reserve(65536);
  WritePage(screen, PageTitle(reader.Title(), FileName(argv[1])), page);
  ReplacePage(argv[2], page);
  Finish();
}
