# Renders the manual page PAGE as plain text into TEXT, with the CR LF line
# ends that every Windows editor shows: cmake -DPAGE=... -DTEXT=... -P this.
find_program(GROFF groff REQUIRED)
execute_process(COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-o -P-u ${PAGE}
                OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff could not render ${PAGE}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
