# Writes the text file IN as TEXT with the CR LF line ends that every Windows
# editor shows, @PROJECT_VERSION@ in it replaced by VERSION:
#   cmake -DIN=... -DTEXT=... -DVERSION=... -P this.
# The sources keep LF line ends, as every other file of the tree.
file(READ ${IN} text)
string(FIND "${text}" "\r" cr)
if(NOT cr EQUAL -1)
  message(FATAL_ERROR "${IN} has a CR: keep it with LF line ends, and the zip gets CR LF")
endif()
set(PROJECT_VERSION ${VERSION})
string(CONFIGURE "${text}" text @ONLY)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
