# Lays out a program's code so that what a fax session runs sits together: sf_order_session_code(TARGET LIST) links
# the program TARGET with the system linker's own default script, changed in two ways. The functions LIST names
# (one mangled name a line, as bench/session/order-functions writes it) come first in .text, after the start-up
# code; and .fini and the read-only data move in front of .text. The kernel maps an image's code 64 KB around each
# page first touched, so code a session runs that is spread over the whole image keeps the whole image resident;
# gathered, it keeps only its own pages and those around them. A name the program no longer has only loses its
# place. The start-up tuning calls it (docs/startup.md); where the linker's script does not have the expected
# shape, TARGET links as before, with a warning.

function(sf_order_session_code target list)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${target}-order)
  file(MAKE_DIRECTORY ${work})
  file(WRITE ${work}/empty.c "int main(void) { return 0; }\n")
  # The script the linker uses for a position-independent program, whose start-up code comes first.
  set(first "    *Scrt1.o(.text)\n")
  execute_process(
    COMMAND ${CMAKE_C_COMPILER} -pie -fPIE -Wl,--verbose ${work}/empty.c -o ${work}/empty
    OUTPUT_VARIABLE verbose ERROR_QUIET RESULT_VARIABLE failed)
  string(FIND "${verbose}" "==================================================\n" open)
  string(FIND "${verbose}" "\n==================================================" close REVERSE)
  if(failed OR open EQUAL -1 OR close LESS_EQUAL open)
    message(WARNING "${target}: the linker printed no default script; its code keeps the default order")
    return()
  endif()
  math(EXPR from "${open} + 51")
  math(EXPR length "${close} - ${from}")
  string(SUBSTRING "${verbose}" ${from} ${length} script)

  set(text_head "  .text           :\n  {\n")
  set(fini "  .fini           :\n  {\n    KEEP (*(SORT_NONE(.fini)))\n  }\n")
  set(rodata "  .rodata         : { *(.rodata .rodata.* .gnu.linkonce.r.*) }\n")
  foreach(part text_head fini rodata)
    string(FIND "${script}" "${${part}}" at)
    if(at EQUAL -1)
      message(WARNING "${target}: the linker's default script has no usual ${part}; its code keeps the default order")
      return()
    endif()
  endforeach()

  file(STRINGS ${list} names REGEX "^[^#]")
  # The compiler's start-up code runs in every session; so do static constructors and main, which the compiler
  # puts in .text.startup. A function's section is .text.NAME. A clone the compiler made
  # of a function (NAME.part.0, NAME.isra.0, ...) may sit in the section of the function it was made from, as
  # it does for inline and template functions; a cold part split off a function (NAME.cold) is in
  # .text.unlikely.NAME.
  string(APPEND first "    *crtbeginS.o(.text)\n    *(.text.startup .text.startup.*)\n")
  foreach(name IN LISTS names)
    string(STRIP "${name}" name)
    if(name MATCHES "^([^.]+)\\.cold$")
      string(APPEND first "    *(.text.unlikely.${CMAKE_MATCH_1})\n")
    elseif(name MATCHES "^([^.]+)\\.")
      string(APPEND first "    *(.text.${name})\n    *(.text.${CMAKE_MATCH_1})\n")
    else()
      string(APPEND first "    *(.text.${name})\n")
    endif()
  endforeach()

  string(REPLACE "${fini}" "" script "${script}")
  string(REPLACE "${rodata}" "" script "${script}")
  string(REPLACE "${text_head}" "${fini}${rodata}${text_head}${first}" script "${script}")
  set(out ${work}/session-order.ld)
  file(WRITE ${out}.new "/* Generated from ${list} and the linker's default script. */\n${script}\n")
  file(COPY_FILE ${out}.new ${out} ONLY_IF_DIFFERENT)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  target_link_options(${target} PRIVATE -Wl,-T,${out})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${out})
  # The tests check the layout of the images listed here.
  set_property(GLOBAL APPEND PROPERTY SF_ORDERED_IMAGES ${target})
endfunction()
