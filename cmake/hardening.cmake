# Debian's hardening for the program as packaged: the flags dpkg-buildflags gives with every
# hardening feature on (stack protector, format checks, -z relro -z now). CMake reads no
# CPPFLAGS, so _FORTIFY_SOURCE is added to the compiler flags itself; the executable is a
# position-independent one, and stack clash protection and control-flow protection (which
# hardening-check also looks for) are asked for too.
find_program(VESPLIN_DPKG_BUILDFLAGS dpkg-buildflags)
if(VESPLIN_DPKG_BUILDFLAGS)
  foreach(kind CFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${VESPLIN_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE vesplin_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE)
  endforeach()
else()
  set(vesplin_CFLAGS "-fstack-protector-strong -Wformat -Werror=format-security")
  set(vesplin_CXXFLAGS "${vesplin_CFLAGS}")
  set(vesplin_LDFLAGS "-Wl,-z,relro -Wl,-z,now")
endif()
set(vesplin_extra "-D_FORTIFY_SOURCE=2 -fstack-clash-protection -fcf-protection")
string(APPEND CMAKE_C_FLAGS " ${vesplin_CFLAGS} ${vesplin_extra}")
string(APPEND CMAKE_CXX_FLAGS " ${vesplin_CXXFLAGS} ${vesplin_extra}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${vesplin_LDFLAGS}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${vesplin_LDFLAGS}")
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
