# Input-files tab, settings windows and image windows (target gui_dialogs).
