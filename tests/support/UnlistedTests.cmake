# ztcl_write_unlisted_tests(<ctest file> <list variable> <program> <why>):
# writes the CTest file of a GoogleTest program whose tests are not listed
# (support/GTestSuites.cmake): one CTest test, named after the program, that
# fails saying why, so that the other programs' tests still run.
function(ztcl_write_unlisted_tests output list program why)
  get_filename_component(name "${program}" NAME)
  file(WRITE "${output}"
       "add_test([==[${name}]==] sh -c [==[echo \"$1\"; exit 1]==] sh [==[${program}: ${why}]==])\n"
       "set([==[${list}]==] [==[${name}]==])\n")
endfunction()
