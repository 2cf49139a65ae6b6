# The hardening Debian builds its packages with (dpkg-buildflags, hardening=+all), as compiler and
# linker options of our own targets: the executables, the web-process module and every library
# they link. `hardening-check` reads the result (scripts/test.d/80-package.sh).
#
# Each flag is kept only where the compiler takes it: -fcf-protection is x86's control-flow
# protection, -mbranch-protection its counterpart on 64-bit Arm.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

# Position-independent executables, so that the loader can place the program anywhere.
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# _FORTIFY_SOURCE=3 checks the sizes the compiler can only work out at run time; glibc enables it
# with GCC 12 or clang 9 and later and silently falls back to level 2 otherwise, so ask it which
# level it took.
function(ruvo_fortify_level out)
  set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3")
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles([=[
#include <cstdio>
#if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < 3
#error no level 3
#endif
int main() { return 0; }
]=] RUVO_HAVE_FORTIFY_3)
  if(RUVO_HAVE_FORTIFY_3)
    set(${out} 3 PARENT_SCOPE)
  else()
    set(${out} 2 PARENT_SCOPE)
  endif()
endfunction()

function(ruvo_add_hardening target)
  set(compile_flags -fstack-protector-strong -fstack-clash-protection)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i[3-6]86)$")
    list(APPEND compile_flags -fcf-protection)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    list(APPEND compile_flags -mbranch-protection=standard)
  endif()
  foreach(flag IN LISTS compile_flags)
    string(MAKE_C_IDENTIFIER "RUVO_HAVE${flag}" have)
    check_cxx_compiler_flag(${flag} ${have})
    if(${have})
      target_compile_options(${target} INTERFACE ${flag})
    endif()
  endforeach()

  # Fortified functions need the optimiser: it is what knows the object sizes.
  ruvo_fortify_level(level)
  message(STATUS "Hardening with _FORTIFY_SOURCE=${level}")
  target_compile_options(${target} INTERFACE
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${level}>")

  # Read-only relocations, and every symbol bound at start so the whole table can be read-only.
  check_linker_flag(CXX "LINKER:-z,relro,-z,now" RUVO_HAVE_BINDNOW)
  if(RUVO_HAVE_BINDNOW)
    target_link_options(${target} INTERFACE "LINKER:-z,relro,-z,now")
  endif()
endfunction()
