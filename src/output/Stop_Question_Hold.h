#pragma once

#include <functional>

// While the progress sheet's stop question is open (Stop_Question_Open) a worker begins no
// new step: it waits here until the question is answered. Returns false as soon as
// `stopping` says the run ends, true once the question is closed and the run goes on.
// `holding` is told true when the worker begins to wait and false when it leaves again, so
// a test or the sheet can see that a worker is held.
bool Wait_For_Stop_Answer(const std::function<bool()>& stopping,
                          const std::function<void(bool)>& holding = {});
