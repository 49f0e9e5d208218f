"""What a test class opens once for all its tests (a display, a bus, a shop, a
desktop), closed after its last test by unittest's class clean-ups: they run
in the reverse order of opening, and also when a later step of setUpClass
fails, where a tearDownClass would not run and would leave it open."""


def for_the_class(cls, opened):
    """opened, closed with its close() after the class's last test."""
    cls.addClassCleanup(opened.close)
    return opened
