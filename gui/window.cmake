# The main window (target gui).
