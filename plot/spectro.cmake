# Spectrogram builder and its worker (target plot_spectro).
