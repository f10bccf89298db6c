# Runs one JVM test scenario under -Xcheck:jni in a fresh work folder. Fails on a non-zero
# exit and on any complaint of the JNI checker, which HotSpot prints to stdout or stderr.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data)
set(ENV{DF_DATA_DIR} ${WORK}/data)
set(ENV{DF_ASSETS} ${ASSETS})
if(PRELOAD)
  set(ENV{LD_PRELOAD} ${PRELOAD})
  set(asan "detect_leaks=0:handle_segv=0:allow_user_segv_handler=1")
  # Freed memory held back to catch uses after free would read as growth.
  if(SCENARIO STREQUAL "stress")
    string(APPEND asan ":quarantine_size_mb=8")
  endif()
  set(ENV{ASAN_OPTIONS} ${asan})
  set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1")
endif()

execute_process(
  COMMAND ${JAVA} -Xcheck:jni -Djava.awt.headless=true
          -Djava.library.path=${LIBRARY_DIR} -Ddrummelfoss.library=${LIBRARY}
          ${EXTRA} -cp ${CLASSPATH} ${MAIN} ${SCENARIO}
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)

message("--- stdout\n${out}--- stderr\n${err}---")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${MAIN} ${SCENARIO} exited with ${rc}")
endif()
foreach(complaint "WARNING in native method" "WARNING: JNI" "FATAL ERROR in native method" "Xcheck:jni")
  string(FIND "${out}${err}" "${complaint}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "JNI checker: \"${complaint}\"")
  endif()
endforeach()
