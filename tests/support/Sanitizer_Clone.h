#pragma once
// Under ThreadSanitizer, the programs Qt starts are started as forks (Sanitizer_Clone.cpp
// says why). Every program that starts programs through Qt and is built with the sanitizer
// links that file: the test programs through their main, which asks this.

namespace test_support {

// True in a build with ThreadSanitizer.
bool Programs_Start_As_Forks();

}  // namespace test_support
