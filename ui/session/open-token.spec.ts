import { TestBed } from '@angular/core/testing';
import { deferred, flush } from '../testing/fake-native-bridge';
import { OpenToken } from './open-token';
import { SessionErrors } from './session-errors';

describe('OpenToken', () => {
  function setup() {
    const reported: unknown[] = [];
    TestBed.configureTestingModule({
      providers: [{ provide: SessionErrors, useValue: { report: (err: unknown) => reported.push(err) } }],
    });
    return { token: TestBed.inject(OpenToken), reported };
  }

  it('applies a load that is still current and yields null', async () => {
    const { token, reported } = setup();
    const applied: string[] = [];
    expect(await token.load(async () => 'a', (v) => applied.push(v))).toBeNull();
    expect(applied).toEqual(['a']);
    expect(reported).toEqual([]);
  });

  it.each([
    ['a newer load', (token: OpenToken) => void token.load(() => new Promise<string>(() => {}), () => {})],
    ['a drop', (token: OpenToken) => token.overrule()],
  ])('%s makes a running load stale: its answer and its failure change nothing', async (_, overrule) => {
    const { token, reported } = setup();
    const applied: string[] = [];
    const answer = deferred<string>();
    const loading = token.load(() => answer.promise, (v) => applied.push(v));
    await flush();
    overrule(token);
    answer.resolve('late');
    expect(await loading).toBeNull();

    const failure = deferred<string>();
    const failing = token.load(() => failure.promise, (v) => applied.push(v));
    await flush();
    overrule(token);
    failure.reject('notFound');
    expect(await failing).toBe('notFound');

    expect(applied).toEqual([]);
    expect(reported).toEqual([]);
  });

  it('reports a current failure and yields its message; a throwing apply counts as a failure', async () => {
    const { token, reported } = setup();
    expect(await token.load(() => Promise.reject('readFailed: x'), () => {})).toBe('readFailed: x');
    const boom = new Error('boom');
    await token.load(async () => 1, () => {
      throw boom;
    });
    expect(reported).toEqual(['readFailed: x', boom]);
  });
});
