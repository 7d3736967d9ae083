# time helpers: filled in with the time and calendar code
