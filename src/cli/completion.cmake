# Writes the bash completion script by running the built program:
# cmake -DCLI=<kestrova-cli> -DOUTPUT=<file> -P completion.cmake
execute_process(COMMAND "${CLI}" --completion bash OUTPUT_FILE "${OUTPUT}.tmp" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "${CLI} --completion bash: ${result}")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
