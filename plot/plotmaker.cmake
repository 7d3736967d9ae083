# Moments plot and the calculation worker (target plot_moments).
