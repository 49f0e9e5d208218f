"""What the end-to-end tests, the soak and the benchmarks share, imported from
the repository's root (python3 -m ..., or tests/run_python_tests.py):

    display             a private Xvfb display, with openbox when asked;
                        screenshots
    weston              a Wayland desktop: Weston nested in such a display
    xlib                Xlib through ctypes: windows, pixels, the ping, the
                        pointer
    accessibility       a session bus with its accessibility bus; the AT-SPI
                        tree
    program             the Linux program: where it is built, a private copy,
                        a run
    shop                the scripted shop server (tools/shop_server), chaos too
    wine                a Wine prefix on a private display, the probe, a
                        program run
    user                an ordinary user for runs as root
    url_recorder        a default browser that writes down what it is asked to
                        open
    processes           process trees read from /proc; ending helper
                        processes; a timed run; a process's output up to its
                        ready line
    results             the closing line "N passed, M failed" of every runner
    class_resources     what a test class opens once, closed after its last
                        test
    case_table          a table of cases run once for each runner that can
                        run it
    main_window_points  the colours MainWindow shows at points of its client
                        area, on every backend
"""
