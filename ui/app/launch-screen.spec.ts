import { LAUNCH_SCREEN_ID, releaseLaunchScreen } from './launch-screen';

describe('releaseLaunchScreen', () => {
  let frames: FrameRequestCallback[];

  beforeEach(() => {
    frames = [];
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => frames.push(callback));
    const screen = document.createElement('div');
    screen.id = LAUNCH_SCREEN_ID;
    document.body.append(screen);
  });
  afterEach(() => {
    document.getElementById(LAUNCH_SCREEN_ID)?.remove();
    vi.restoreAllMocks();
  });

  const runFrame = () => frames.splice(0).forEach((callback) => callback(0));

  it('removes the shell first screen two frames on, once what is under it has been painted', () => {
    releaseLaunchScreen();
    runFrame();
    expect(document.getElementById(LAUNCH_SCREEN_ID)).not.toBeNull();
    runFrame();
    expect(document.getElementById(LAUNCH_SCREEN_ID)).toBeNull();
  });

  it('may be called again, and with no first screen at all', () => {
    releaseLaunchScreen();
    releaseLaunchScreen();
    runFrame();
    runFrame();
    expect(document.getElementById(LAUNCH_SCREEN_ID)).toBeNull();
    releaseLaunchScreen();
    expect(frames).toHaveLength(0);
  });
});
